// The main window: layout, menu and shortcuts, add / delete / clear, the
// error guard, the folder chooser and the tag panel, driven through the real
// widgets (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "filescan/DirChooser.h"
#include "platform/Pump.h"
#include "widgets/FlatButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void storedLayout();
    void menuEntries();
    void menuKeysWinOverTextBoxes();
    void menuOwnKeysDoNothing();
    void addDeleteClear();
    void errorsGoToTheErrorBoxAndTheProgramRunsOn();
    void folderChooserPrompt();
    void selectionFillsThePanel();
    void selectionByKeyboard();
    void locksKeepTheirBoxes();
    void genreBox();
    void writeTagConfirmedAndRefused();
    void writeTagFailureWarns();
    void tagTextsEndAtTheirFirstZeroAndAreWindows1252();
    void selectionDuringALoadRunsAgain();
    void tagComponentChangeRefreshesTheBoxes();
};

void WindowTest::storedLayout()
{
    WindowHarness w;
    struct Case {
        const char* Name;
        QRect Rect;
    };
    // Captions grow a label or check box past its stored width, never shrink it.
    const Case cases[] = {
        {"PageControl1", {0, 0, 329, 409}},   {"Play", {256, 0, 57, 21}},
        {"ListBox1", {8, 24, 305, 217}},      {"CountLbl", {8, 240, 241, 21}},
        {"CalculateBtn", {250, 240, 63, 21}}, {"Bevel4", {8, 268, 305, 109}},
        {"RxSpeedButton3", {18, 276, 70, 45}}, {"DeleteBtn", {89, 276, 70, 45}},
        {"RenameOneBtn", {161, 276, 70, 45}}, {"AddBtn", {232, 276, 70, 45}},
        {"ShuffleBtn", {18, 321, 70, 45}},    {"ClearBtn", {89, 321, 70, 45}},
        {"RenameAllBtn", {161, 321, 70, 45}}, {"RxSpeedButton4", {232, 321, 71, 45}},
        {"Memo1", {168, 40, 137, 65}},        {"Bevel5", {336, 0, 225, 177}},
        {"TitleEdit", {344, 16, 209, 21}},    {"ArtistEdit", {344, 38, 153, 21}},
        {"AlbumEdit", {344, 60, 153, 21}},    {"YearEdit", {344, 82, 33, 21}},
        {"cbGenre", {432, 82, 65, 21}},       {"CommentEdit", {344, 104, 153, 21}},
        {"SizeEdit", {344, 126, 57, 21}},     {"BitEdit", {400, 126, 57, 21}},
        {"RateEdit", {456, 126, 96, 21}},     {"DurationEdit", {344, 148, 92, 21}},
        {"WriteID", {440, 148, 113, 21}},     {"Bevel6", {336, 184, 225, 76}},
        {"RadioGroup1", {344, 194, 209, 33}}, {"Separator", {528, 232, 25, 21}},
        {"Bevel7", {336, 268, 225, 33}},      {"Bevel1", {336, 312, 225, 97}},
        {"LEDMeter1", {344, 320, 209, 8}},    {"LEDMeter2", {344, 328, 209, 8}},
        {"Label4", {344, 338, 209, 17}},      {"RxSpeedButton2", {472, 357, 16, 16}},
        {"RxSpeedButton11", {536, 357, 16, 16}}, {"RxSpeedButton1", {344, 380, 65, 25}},
        {"RxSpeedButton5", {416, 380, 65, 25}}, {"RxSpeedButton6", {488, 380, 65, 25}},
        {"SecretPanel1", {12, 8, 297, 177}},  {"Image1", {32, 264, 89, 32}},
    };
    for (const Case& c : cases) {
        auto* control = w->findChild<QWidget*>(QString::fromLatin1(c.Name));
        QVERIFY2(control, c.Name);
        QCOMPARE(control->geometry(), c.Rect);
    }
    const struct {
        const char* Name;
        QPoint Place;
        int MinWidth;
    } grown[] = {{"Label7", {8, 4}, 82},       {"LockArtist", {502, 38}, 48}, {"LockYear", {380, 84}, 48},
                 {"TitleRb", {352, 206}, 89},  {"TitArtRb", {472, 206}, 73},  {"Label8", {352, 236}, 99},
                 {"ckDrive", {376, 276}, 153}, {"ckOn", {344, 360}, 41},      {"CheckBox1", {384, 360}, 81},
                 {"Label6", {400, 2}, 1},      {"Label5", {344, 180}, 1},     {"Label9", {344, 262}, 1},
                 {"Label3", {344, 304}, 1}};
    for (const auto& g : grown) {
        auto* control = w->findChild<QWidget*>(QString::fromLatin1(g.Name));
        QVERIFY2(control, g.Name);
        QCOMPARE(control->pos(), g.Place);
        QVERIFY2(control->width() >= g.MinWidth && control->width() >= control->sizeHint().width(), g.Name);
    }
    // The window's controls of the right part lie on the client area.
    QCOMPARE(w->TitleEdit->parentWidget(), w->centralWidget());
    QCOMPARE(w->centralWidget()->size(), QSize(567, 414));
    QVERIFY(w->windowTitle().startsWith("Trackmill - "));
    QCOMPARE(w->PageControl1->tabPosition(), QTabWidget::South);
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->PageControl1->tabText(1), QString("About and Credits"));

    // Texts and states at start.
    QCOMPARE(w->TitleEdit->text(), QString("Song Title"));
    QCOMPARE(w->ArtistEdit->text(), QString("Song Artist"));
    QCOMPARE(w->AlbumEdit->text(), QString("Song Album"));
    QCOMPARE(w->YearEdit->text(), QString("Year"));
    QCOMPARE(w->CommentEdit->text(), QString("Comments"));
    QCOMPARE(w->SizeEdit->text(), QString("Size"));
    QCOMPARE(w->BitEdit->text(), QString("Bit Rate"));
    QCOMPARE(w->RateEdit->text(), QString("Sample Rate"));
    QCOMPARE(w->DurationEdit->text(), QString("Song Duration"));
    QCOMPARE(w->Separator->text(), QString(" - "));
    QCOMPARE(w->CountLbl->text(), QString());
    QCOMPARE(w->Label4->text(), QString());
    QVERIFY(w->TitArtRb->isChecked() && !w->TitleRb->isChecked());
    QVERIFY(w->ckDrive->isChecked() && !w->ckOn->isChecked() && !w->CheckBox1->isChecked());
    QVERIFY(!w->Play->isEnabled());
    QVERIFY(!w->ExportList->isEnabled());
    QVERIFY(w->Memo1->isHidden());
    QCOMPARE(w->Play->text(), QString("Play"));
    QCOMPARE(w->RxSpeedButton3->text(), QString("Build List"));
    QCOMPARE(w->RenameAllBtn->text(), QString("Rename All"));
    QCOMPARE(w->ckDrive->text(), QString("Include drive letter in path"));
    QCOMPARE(w->LockGenre->text(), QString("Lock"));
    QVERIFY(w->LockGenre->font().bold() && w->Label7->font().bold() && w->Label6->font().bold());
    // Colours: lime on black tag boxes, pale yellow stream boxes, yellow count.
    QCOMPARE(w->TitleEdit->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(w->TitleEdit->palette().color(QPalette::Text), QColor(0, 255, 0));
    QCOMPARE(w->SizeEdit->palette().color(QPalette::Text), QColor(255, 255, 128));
    QCOMPARE(w->CountLbl->palette().color(QPalette::Text), QColor(255, 255, 0));
    QCOMPARE(w->Play->palette().color(QPalette::ButtonText), QColor(Qt::blue));
    // Fonts: Liberation Sans, 11 pixels.
    QCOMPARE(w->font().family(), QString("Liberation Sans"));
    QCOMPARE(w->TitleEdit->font().pixelSize(), 11);
    // The eight flat buttons carry a 16 x 16 picture and its greyed twin.
    for (widgets::TFlatButton* b : {w->RxSpeedButton3, w->DeleteBtn, w->RenameOneBtn, w->AddBtn, w->ShuffleBtn,
                                    w->ClearBtn, w->RenameAllBtn, w->RxSpeedButton4}) {
        QCOMPARE(b->Glyph().size(), QSize(32, 16));
        QVERIFY(!b->icon().pixmap(16, 16, QIcon::Disabled).isNull());
    }
    QCOMPARE(w->ListBox1->ItemHeight(), 13);
    QVERIFY(w->ListBox1->uniformItemSizes());
}

void WindowTest::menuEntries()
{
    WindowHarness w;
    struct Entry {
        const char* Caption;
        const char* Shortcut; // as shown
    };
    const struct Menu {
        const char* Caption;
        std::vector<Entry> Entries;
    } menus[] = {
        {"&File", {{"&Add...", "Ctrl+O"}, {"Open &directory...", "Ctrl+D"}, {"-", ""}, {"&Close", "Ctrl+X"}}},
        {"&Edit",
         {{"D&elete\tCtrl+E", ""}, {"&Rename", "Ctrl+R"}, {"Rena&me All", "Ctrl+M"}, {"-", ""},
          {"Write &ID3 Tag", "Ctrl+I"}}},
        {"&Playlist",
         {{"Ope&n...", "Ctrl+N"}, {"-", ""}, {"&Shuffle", "Ctrl+S"}, {"&Calculate", "Ctrl+C"}, {"-", ""},
          {"&Build...", "Ctrl+B"}, {"Export to &Winamp", "Ctrl+W"}, {"Save as &text...", "Ctrl+T"}}},
        {"Hel&p", {{"Abo&ut", "Ctrl+U"}}},
    };
    const QList<QAction*> bar = w->menuBar()->actions();
    QCOMPARE(bar.size(), qsizetype(std::size(menus)));
    for (std::size_t m = 0; m < std::size(menus); ++m) {
        QCOMPARE(bar[m]->text(), QString(menus[m].Caption));
        const QList<QAction*> entries = bar[m]->menu()->actions();
        QCOMPARE(entries.size(), qsizetype(menus[m].Entries.size()));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry& e = menus[m].Entries[static_cast<std::size_t>(i)];
            if (QString(e.Caption) == "-") {
                QVERIFY(entries[i]->isSeparator());
                continue;
            }
            QCOMPARE(entries[i]->text(), QString(e.Caption));
            QCOMPARE(entries[i]->shortcut().toString(), QString(e.Shortcut));
        }
    }
}

void WindowTest::menuKeysWinOverTextBoxes()
{
    WindowHarness w;
    w->TitleEdit->setFocus();
    QTRY_VERIFY(w->TitleEdit->hasFocus());
    // Ctrl+C in a text box runs Calculate, not the box's copy.
    QTest::keyClick(w->TitleEdit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(w->CountLbl->text(), QString("Size: 0 MB - Duration: 00:00:00"));
    // Ctrl+A stays the box's own key.
    QTest::keyClick(w->TitleEdit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->TitleEdit->selectedText(), QString("Song Title"));
    // Ctrl+V, Ctrl+Z: the box's own keys, no menu entry holds them.
    // Ctrl+O in the genre box's text runs Add (the dialog is asked).
    w->cbGenre->lineEdit()->setFocus();
    QTest::keyClick(w->cbGenre->lineEdit(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.Dialogs.FileRequests.size(), std::size_t(1));
    QCOMPARE(w.Dialogs.FileRequests[0].Filter, std::string("MP3 Files|*.mp3"));
    // Ctrl+X closes the window.
    w->Separator->setFocus();
    QTest::keyClick(w->Separator, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
}

void WindowTest::menuOwnKeysDoNothing()
{
    WindowHarness w;
    w->ListBox1->Assign({"a.mp3", "b.mp3"});
    w->ListBox1->setItemIndex(0);
    w->TitleEdit->setFocus();
    w->TitleEdit->setCursorPosition(0);
    for (Qt::Key key : {Qt::Key_F, Qt::Key_E, Qt::Key_L, Qt::Key_P})
        QTest::keyClick(w->TitleEdit, key, Qt::ControlModifier);
    // None of them reached the box (xcb's line edit takes Ctrl+E as "end of
    // line" and Ctrl+U as "delete to start").
    QCOMPARE(w->TitleEdit->cursorPosition(), 0);
    // Ctrl+E is the "&Edit" menu's key: "D&elete" is not run.
    QCOMPARE(w.Entries(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    QCOMPARE(w->TitleEdit->text(), QString("Song Title"));
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QVERIFY(w.Dialogs.Boxes.empty() && w.Dialogs.FileRequests.empty());
    // "Export to &Winamp" is disabled: Ctrl+W sends nothing.
    QTest::keyClick(w->TitleEdit, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(w.Link->Messages.empty());
    // Ctrl+U belongs to "Abo&ut": the box keeps its text.
    w->TitleEdit->setCursorPosition(4);
    QTest::keyClick(w->TitleEdit, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(w->TitleEdit->text(), QString("Song Title"));
    // Its menu entry deletes.
    w->Delete1->trigger();
    QCOMPARE(w.Entries(), (std::vector<std::string>{"b.mp3"}));
}

void WindowTest::addDeleteClear()
{
    WindowHarness w;
    w.Dialogs.OpenFiles = {"/music/a.mp3", "/music/a.mp3", ""};
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    w->Openlist1->trigger();
    QCOMPARE(w.Entries(), (std::vector<std::string>{"/music/a.mp3", "/music/a.mp3"}));
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QTest::mouseClick(w->AddBtn, Qt::LeftButton); // cancelled
    QCOMPARE(w->ListBox1->Count(), 2);
    QCOMPARE(w.Dialogs.FileRequests.back().Filter, std::string("MP3 Files|*.mp3"));

    // Delete without a selection does nothing and reports nothing.
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 2);
    // Delete the selected entry: afterwards none is selected, the panel keeps
    // what it showed.
    w.ClickEntry(1);
    const QString title = w->TitleEdit->text();
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 1);
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QCOMPARE(w->TitleEdit->text(), title);

    w->CountLbl->setText("kept");
    QTest::mouseClick(w->ClearBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 0);
    QTest::mouseClick(w->ClearBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 0);
    QCOMPARE(w->CountLbl->text(), QString("kept"));
    QCOMPARE(w->TitleEdit->text(), title);
    QVERIFY(w.Errors().empty());
}

void WindowTest::errorsGoToTheErrorBoxAndTheProgramRunsOn()
{
    TempDir dir;
    WindowHarness w;
    w->ListBox1->Assign({"a.mp3"});
    // The list's selection event with no entry selected: the index error
    // ends the handler in the error box.
    w->ListBox1->OnClick(w->ListBox1);
    QCOMPARE(w.Errors(), (std::vector<std::string>{"List index out of bounds (-1)"}));
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string());
    // A playlist that cannot be opened: the list is unchanged.
    w.Dialogs.OpenFiles = {dir / "missing.m3u"};
    w->N2->trigger();
    QCOMPARE(w.Errors().back(), "Cannot open file " + (dir / "missing.m3u"));
    QCOMPARE(w.Entries(), (std::vector<std::string>{"a.mp3"}));
    // The program runs on.
    w.Dialogs.OpenFiles = {"/b.mp3"};
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    QCOMPARE(w.Entries(), (std::vector<std::string>{"a.mp3", "/b.mp3"}));
    QVERIFY(w->isVisible());
}

void WindowTest::folderChooserPrompt()
{
    testsupport::ScriptedDialogs dialogs;
    filescan::TDirChooser chooser;
    QCOMPARE(chooser.Title(), std::string("Selectionnez un r\xE9pertoire"));
    QCOMPARE(chooser.Title().size(), std::size_t(26));
    chooser.setText("/before");
    chooser.setDefaultDir("/ignored");
    dialogs.Folders = {"", "/music"};
    QVERIFY(!chooser.Execute());
    QCOMPARE(chooser.Text(), std::string("/before"));
    QCOMPARE(dialogs.FolderPrompts.back(), std::string("Selectionnez un r\xC3\xA9pertoire"));
    QVERIFY(chooser.Execute());
    QCOMPARE(chooser.Text(), std::string("/music"));

    WindowHarness w;
    QCOMPARE(w->FolderDialog.Title(), std::string("Choose a folder"));
    QVERIFY(!w->FolderDialog.ReadOnly());
    w.Dialogs.Folders = {""};
    w->CountLbl->setText("before");
    w->ListBox1->Assign({"x"});
    QTest::mouseClick(w->RxSpeedButton4, Qt::LeftButton);
    QCOMPARE(w.Dialogs.FolderPrompts.back(), std::string("Choose a folder"));
    QCOMPARE(w->CountLbl->text(), QString("before"));
    QCOMPARE(w->ListBox1->Count(), 1);
}

void WindowTest::selectionFillsThePanel()
{
    TempDir dir;
    WindowHarness w;
    const std::string tagged = dir / "tagged.mp3";
    WriteMp3(tagged, Tag{"Title", "Artist", "Album", "1999", "Comment", 17, 0});
    // 245 seconds at 128 kbit/s: 3,920,000 bytes.
    const std::string long245 = dir / "long.mp3";
    appfixtures::WriteMp3(long245, 3920000);
    const std::string small = dir / "small.mp3"; // 1,023 bytes
    appfixtures::WriteMp3(small, 1023);
    const std::string kb = dir / "kb.mp3"; // 1,024 bytes
    appfixtures::WriteMp3(kb, 1024);
    w->ListBox1->Assign({tagged, long245, small, kb, dir / "missing.mp3"});

    w.ClickEntry(0);
    QVERIFY(w->Play->isEnabled());
    QCOMPARE(w->TitleEdit->text(), QString("Title"));
    QCOMPARE(w->ArtistEdit->text(), QString("Artist"));
    QCOMPARE(w->AlbumEdit->text(), QString("Album"));
    QCOMPARE(w->YearEdit->text(), QString("1999"));
    QCOMPARE(w->CommentEdit->text(), QString("Comment"));
    QCOMPARE(w->cbGenre->currentText(), QString("Rock"));
    QCOMPARE(w->BitEdit->text(), QString("128 kbps"));
    QCOMPARE(w->RateEdit->text(), QString("44.1 khz"));
    QCOMPARE(w->Analyser->FileName(), tagged);

    const struct Case {
        int Row;
        const char* Size;
        const char* Duration;
    } cases[] = {{1, "3828 kb", "00:04:05"}, {2, "0 kb", "00:00:00"}, {3, "1 kb", "00:00:00"}};
    for (const Case& c : cases) {
        w.ClickEntry(c.Row);
        QCOMPARE(w->SizeEdit->text(), QString(c.Size));
        QCOMPARE(w->DurationEdit->text(), QString(c.Duration));
    }
    // An untagged file: the title is the file name.
    w.ClickEntry(1);
    QCOMPARE(w->TitleEdit->text(), QString("long.mp3"));
    QCOMPARE(w->ArtistEdit->text(), QString("[notag]"));
    // A missing file: the not-found title, zeros, "Play" enabled.
    w->Play->setEnabled(false);
    w.ClickEntry(4);
    QCOMPARE(w->TitleEdit->text(), QString("[not found: missing.mp3]"));
    QCOMPARE(w->BitEdit->text(), QString("0 kbps"));
    QCOMPARE(w->SizeEdit->text(), QString("0 kb"));
    QCOMPARE(w->DurationEdit->text(), QString("00:00:00"));
    QVERIFY(w->Play->isEnabled());
    QVERIFY(w.Errors().empty());
}

void WindowTest::selectionByKeyboard()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"First", "", "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{"Second", "", "", "", "", 0, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    w.ClickEntry(0);
    QCOMPARE(w->TitleEdit->text(), QString("First"));
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    QCOMPARE(w->ListBox1->ItemIndex(), 1);
    QCOMPARE(w->TitleEdit->text(), QString("Second"));
    QCOMPARE(w->Analyser->FileName(), dir / "b.mp3");
    QTest::keyClick(w->ListBox1, Qt::Key_Up);
    QCOMPARE(w->TitleEdit->text(), QString("First"));
}

void WindowTest::locksKeepTheirBoxes()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"TitleA", "ArtistA", "AlbumA", "2001", "CommentA", 1, 0});
    WriteMp3(dir / "b.mp3", Tag{"TitleB", "ArtistB", "AlbumB", "2002", "CommentB", 2, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    w.ClickEntry(0);

    struct Case {
        QCheckBox* Lock;
        std::function<QString()> Shown;
        const char* Kept;
        const char* Followed;
    } cases[] = {
        {w->LockArtist, [&] { return w->ArtistEdit->text(); }, "ArtistA", "ArtistB"},
        {w->LockAlbum, [&] { return w->AlbumEdit->text(); }, "AlbumA", "AlbumB"},
        {w->LockYear, [&] { return w->YearEdit->text(); }, "2001", "2002"},
        {w->LockComment, [&] { return w->CommentEdit->text(); }, "CommentA", "CommentB"},
        {w->LockGenre, [&] { return w->cbGenre->currentText(); }, "Classic Rock", "Country"},
    };
    for (Case& c : cases) {
        w.ClickEntry(0);
        c.Lock->setChecked(true);
        w.ClickEntry(1);
        QCOMPARE(c.Shown(), QString(c.Kept));
        QCOMPARE(w->TitleEdit->text(), QString("TitleB")); // no title lock
        c.Lock->setChecked(false);
        w.ClickEntry(1);
        QCOMPARE(c.Shown(), QString(c.Followed));
    }
    // A locked artist is written into the newly selected file.
    w.ClickEntry(0);
    w->LockArtist->setChecked(true);
    w.ClickEntry(1);
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    const std::string bytes = ReadFile(dir / "b.mp3");
    QCOMPARE(bytes.substr(bytes.size() - 128 + 33, 7), std::string("ArtistA"));
}

void WindowTest::genreBox()
{
    TempDir dir;
    WindowHarness w;
    QCOMPARE(w->cbGenre->count(), 81);
    QCOMPARE(w->cbGenre->itemText(0), QString("Blues"));
    QCOMPARE(w->cbGenre->itemText(79), QString("Hard Rock"));
    QCOMPARE(w->cbGenre->itemText(80), QString("Unknown"));
    QCOMPARE(w->cbGenre->currentIndex(), -1);
    QCOMPARE(w->cbGenre->currentText(), QString("Unknown"));

    struct Case {
        const char* Name;
        unsigned char Stored;
        int Shown;       // selected position
        unsigned char Written;
    } cases[] = {
        {"genre 17", 17, 17, 17},
        {"genre 80 shows Unknown, written as 255", 80, 80, 255},
        {"genre 255 selects none, written as 255", 255, -1, 255},
        {"genre 100 selects none", 100, -1, 255},
    };
    for (const Case& c : cases) {
        const std::string path = dir / (std::string(c.Name) + ".mp3");
        WriteMp3(path, Tag{"T", "A", "", "", "", c.Stored, 0});
        w->ListBox1->Assign({path});
        w.ClickEntry(0);
        QVERIFY2(w->cbGenre->currentIndex() == c.Shown, c.Name);
        w.Dialogs.Replies = {platform::mrYes};
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        const std::string bytes = ReadFile(path);
        QVERIFY2(static_cast<unsigned char>(bytes.back()) == c.Written, c.Name);
    }
    // A typed genre selects no entry: stored as 255.
    const std::string path = dir / "typed.mp3";
    WriteMp3(path, Tag{"T", "A", "", "", "", 5, 0});
    w->ListBox1->Assign({path});
    w.ClickEntry(0);
    w->cbGenre->lineEdit()->selectAll();
    QTest::keyClicks(w->cbGenre->lineEdit(), "Funk");
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(static_cast<unsigned char>(ReadFile(path).back()), static_cast<unsigned char>(255));
}

void WindowTest::writeTagConfirmedAndRefused()
{
    TempDir dir;
    WindowHarness w;
    const std::string path = dir / "a.mp3";
    WriteMp3(path, Tag{"Old", "Old", "Old", "1990", "Old", 3, 0});
    const std::string before = ReadFile(path);
    w->ListBox1->Assign({path});
    w.ClickEntry(0);
    w->TitleEdit->setText(QString(35, 'T'));
    w->YearEdit->setText("198765");
    w->ArtistEdit->setText("New Artist");

    w.Dialogs.Replies = {platform::mrNo};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string("Confirm"));
    QCOMPARE(w.Dialogs.Boxes.back().Text, std::string("Are you sure you want to write TAG to this file?"));
    QCOMPARE(w.Dialogs.Boxes.back().Buttons, unsigned(platform::mbYes | platform::mbNo));
    QCOMPARE(ReadFile(path), before); // No: the file's bytes are unchanged

    w.Dialogs.Replies = {platform::mrYes};
    w->WriteID3Tag1->trigger();
    const std::string after = ReadFile(path);
    QCOMPARE(after.size(), before.size());
    const std::string tag = after.substr(after.size() - 128);
    QCOMPARE(tag.substr(3, 30), std::string(30, 'T'));  // 35 characters cut to 30
    QCOMPARE(tag.substr(33, 11), std::string("New Artist\0", 11));
    QCOMPARE(tag.substr(93, 4), std::string("1987")); // 6 characters cut to 4
    QCOMPARE(after.substr(0, after.size() - 128), before.substr(0, before.size() - 128));
    // The panel keeps what was typed.
    QCOMPARE(w->TitleEdit->text(), QString(35, 'T'));
}

void WindowTest::writeTagFailureWarns()
{
    TempDir dir;
    WindowHarness w;
    // No file ever selected: the path is empty.
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string("Warning"));
    QCOMPARE(w.Dialogs.Boxes.back().Text, std::string("Error writing tag to file: "));
    QCOMPARE(w.Dialogs.Boxes.back().Buttons, unsigned(platform::mbOK));

    const std::string path = dir / "gone.mp3";
    WriteMp3(path, Tag{"T", "A", "", "", "", 0, 0});
    w->ListBox1->Assign({path});
    w.ClickEntry(0);
    std::filesystem::remove(path);
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.back().Text, "Error writing tag to file: " + path);
    QVERIFY(w.Errors().empty());
}

void WindowTest::tagTextsEndAtTheirFirstZeroAndAreWindows1252()
{
    TempDir dir;
    WindowHarness w;
    const std::string path = dir / "a.mp3";
    WriteMp3(path, Tag{std::string("Caf\xE9", 4), std::string("AB\0CD", 5), "", "", "", 0, 0});
    w->ListBox1->Assign({path});
    w.ClickEntry(0);
    QCOMPARE(w->TitleEdit->text(), QString::fromUtf8("Caf\xC3\xA9"));
    QCOMPARE(w->ArtistEdit->text(), QString("AB"));
    // Typed text goes back as Windows-1252; what it cannot hold becomes '?'.
    w->TitleEdit->setText(QString::fromUtf8("\xE2\x82\xAC \xC3\xBC \xE4\xB8\xAD"));
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    const std::string tag = ReadFile(path).substr(ReadFile(path).size() - 128);
    QCOMPARE(tag.substr(3, 6), std::string("\x80 \xFC ?\0", 6));
}

void WindowTest::selectionDuringALoadRunsAgain()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"First", "", "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{"Second", "", "", "", "", 0, 0});
    // The frame search pumps: the user selects the second entry meanwhile.
    std::string junk(5000, '\x01');
    testsupport::WriteFile(dir / "a.mp3", junk + ReadFile(dir / "a.mp3"));
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    bool clicked = false;
    auto previous = platform::SetPumpHook([&] {
        if (!clicked) {
            clicked = true;
            w.ClickEntry(1);
        }
    });
    w.ClickEntry(0);
    platform::SetPumpHook(previous);
    QVERIFY(clicked);
    QCOMPARE(w->ListBox1->ItemIndex(), 1);
    QCOMPARE(w->Analyser->FileName(), dir / "b.mp3");
    QCOMPARE(w->TitleEdit->text(), QString("Second"));
}

void WindowTest::tagComponentChangeRefreshesTheBoxes()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"TitleA", "ArtistA", "AlbumA", "2001", "CommentA", 4, 0});
    WriteMp3(dir / "b.mp3", Tag{"TitleB", "ArtistB", "AlbumB", "2002", "CommentB", 9, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    w.ClickEntry(0);
    w->LockArtist->setChecked(true);
    w->ArtistEdit->setText("typed");
    // The window only assigns Filename, which never fires onChange; a change
    // of the component's fields refreshes the boxes from the selected file's
    // tag, locks or not, and the genre from the analyser.
    w->ListBox1->setItemIndex(1);
    w->MP3Tag1.setArtist("changed");
    QCOMPARE(w->TitleEdit->text(), QString("TitleB"));
    QCOMPARE(w->ArtistEdit->text(), QString("ArtistB"));
    QCOMPARE(w->YearEdit->text(), QString("2002"));
    QCOMPARE(w->cbGenre->currentIndex(), 4);
    QCOMPARE(w->Analyser->FileName(), dir / "a.mp3");
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
