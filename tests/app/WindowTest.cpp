// The main window: layout, menu and shortcuts, add / delete / clear, the
// error guard and the folder chooser, driven through the real widgets
// (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "filescan/DirChooser.h"
#include "widgets/FlatButton.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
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

// Each test opens a window of its own. Through the harness, `w->` reaches the controls and actions
// by name, while `w.` reaches the form and what the harness recorded: dialog requests, message
// boxes, errors and warnings.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void storedLayout();
    void menuEntries();
    void editingKeysStayWithTheTextBoxes();
    void menuKeysWorkOutsideTextBoxes();
    void menuOwnKeysDoNothing();
    void addDeleteClear();
    void errorsGoToTheErrorBoxAndTheProgramRunsOn();
    void folderChooserPrompt();
};

// Runs at the harness's default scale, so the numbers are design coordinates. Controls of fixed
// size are compared exactly; those with a caption that may grow get only their position and a
// lower limit for the width.
void WindowTest::storedLayout()
{
    WindowHarness w;
    struct Case {
        const char* Name;
        // Counted from the control's parent, as geometry() reports it: the 344 of TitleEdit starts
        // at the left edge of the central widget, which is checked below to be its parent.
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
        {"RadioGroup1", {344, 194, 209, 21}}, {"Separator", {528, 217, 25, 21}},
        {"PatternBox", {344, 239, 185, 20}},  {"PatternItemsBtn", {531, 239, 22, 20}},
        {"Bevel7", {336, 268, 225, 33}},      {"Bevel1", {336, 312, 225, 97}},
        {"LEDMeter1", {344, 320, 209, 8}},    {"LEDMeter2", {344, 328, 209, 8}},
        {"Label4", {344, 338, 209, 17}},      {"RxSpeedButton2", {472, 357, 16, 16}},
        {"RxSpeedButton11", {536, 357, 16, 16}}, {"RxSpeedButton1", {344, 380, 65, 25}},
        {"RxSpeedButton5", {416, 380, 65, 25}}, {"RxSpeedButton6", {488, 380, 65, 25}},
        {"SecretPanel1", {12, 8, 297, 177}},  {"Image1", {32, 264, 89, 32}},
    };
    for (const Case& c : cases) {
        // Looked up by object name, so the names in the table must match those given to the
        // widgets. The check that follows stops the test before a null pointer is used.
        auto* control = w.Form->findChild<QWidget*>(QString::fromLatin1(c.Name));
        QVERIFY2(control, c.Name);
        QCOMPARE(control->geometry(), c.Rect);
    }
    const struct {
        const char* Name;
        QPoint Place;
        // The stored width, which the control may exceed. A 1 sets no real limit and leaves the
        // size hint as the only test.
        int MinWidth;
    } grown[] = {{"Label7", {8, 4}, 82},       {"LockArtist", {502, 38}, 48}, {"LockYear", {380, 84}, 48},
                 {"TitleRb", {352, 196}, 89},  {"TitArtRb", {472, 196}, 73},  {"Label8", {352, 221}, 99},
                 {"ckDrive", {376, 276}, 153}, {"ckOn", {344, 360}, 41},      {"CheckBox1", {384, 360}, 81},
                 {"Label6", {400, 2}, 1},      {"Label5", {344, 180}, 1},     {"Label9", {344, 262}, 1},
                 {"Label3", {344, 304}, 1}};
    for (const auto& g : grown) {
        auto* control = w.Form->findChild<QWidget*>(QString::fromLatin1(g.Name));
        QVERIFY2(control, g.Name);
        QCOMPARE(control->pos(), g.Place);
        // Both limits have to hold: no narrower than stored, and wide enough for the caption in
        // the font in use.
        QVERIFY2(control->width() >= g.MinWidth && control->width() >= control->sizeHint().width(), g.Name);
    }
    // The window's controls of the right part lie on the client area.
    QCOMPARE(w->TitleEdit->parentWidget(), w.Form->centralWidget());
    // Leaves a small border around the outermost controls of the table: Bevel1 ends at 336 + 225 =
    // 561 across and 312 + 97 = 409 down, inside 567 x 414.
    QCOMPARE(w.Form->centralWidget()->size(), QSize(567, 414));
    QVERIFY(w.Form->windowTitle().startsWith("Trackmill - "));
    QCOMPARE(w->PageControl1->tabPosition(), QTabWidget::South);
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->PageControl1->tabText(1), QString("About and Credits"));

    // Texts and states at start.
    QCOMPARE(w->TitleEdit->text(), QString("Song Title"));
    // These start texts are real contents of the boxes, not placeholders, so text() returns them
    // and the editing tests below can select, cut and paste them.
    QCOMPARE(w->ArtistEdit->text(), QString("Song Artist"));
    QCOMPARE(w->AlbumEdit->text(), QString("Song Album"));
    QCOMPARE(w->YearEdit->text(), QString("Year"));
    QCOMPARE(w->CommentEdit->text(), QString("Comments"));
    QCOMPARE(w->SizeEdit->text(), QString("Size"));
    QCOMPARE(w->BitEdit->text(), QString("Bit Rate"));
    QCOMPARE(w->RateEdit->text(), QString("Sample Rate"));
    QCOMPARE(w->DurationEdit->text(), QString("Song Duration"));
    // The blanks on both sides belong to the text.
    QCOMPARE(w->Separator->text(), QString(" - "));
    QCOMPARE(w->CountLbl->text(), QString());
    QCOMPARE(w->Label4->text(), QString());
    QVERIFY(w->TitArtRb->isChecked() && !w->TitleRb->isChecked());
    QVERIFY(w->ckDrive->isChecked() && !w->ckOn->isChecked() && !w->CheckBox1->isChecked());
    QVERIFY(!w->Play->isEnabled());
    QVERIFY(!w->ExportList->isEnabled());
    // isHidden() asks whether the memo itself was hidden. isVisible() would also be false merely
    // because a parent is not shown.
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
    QCOMPARE(w.Form->font().family(), QString("Liberation Sans"));
    QCOMPARE(w->TitleEdit->font().pixelSize(), 11);
    // The eight flat buttons carry a 16 x 16 picture and its greyed twin.
    for (widgets::TFlatButton* b : {w->RxSpeedButton3, w->DeleteBtn, w->RenameOneBtn, w->AddBtn, w->ShuffleBtn,
                                    w->ClearBtn, w->RenameAllBtn, w->RxSpeedButton4}) {
        // One strip holds both pictures side by side, 16 + 16 = 32 pixels wide.
        QCOMPARE(b->Glyph().size(), QSize(32, 16));
        QVERIFY(!b->icon().pixmap(16, 16, QIcon::Disabled).isNull());
    }
    QCOMPARE(w->ListBox1->ItemHeight(), 13);
    // Lets the view assume one height for all rows instead of measuring each, which matters for
    // long lists and is right only while the rows really are equally high.
    QVERIFY(w->ListBox1->uniformItemSizes());
}

// Compares the whole menu bar in order, so an added, removed or moved entry fails here until the
// table is brought into line.
void WindowTest::menuEntries()
{
    WindowHarness w;
    struct Entry {
        const char* Caption;
        // Empty for an entry without a shortcut of its own. "D&elete" is such a case: its Ctrl+E
        // is part of the caption, after the tab, and so is merely displayed beside the entry.
        const char* Shortcut; // as shown
    };
    // A caption of "-" marks a separator. The ampersands are compared too, since they set the
    // letter that picks an entry from the keyboard.
    const struct Menu {
        const char* Caption;
        std::vector<Entry> Entries;
    } menus[] = {
        {"&File", {{"&Add...", "Ctrl+O"}, {"Open &directory...", "Ctrl+D"}, {"-", ""}, {"&Close", "Ctrl+X"}}},
        {"&Edit",
         {{"&Undo", "Ctrl+Z"}, {"Re&do", "Ctrl+Shift+Z"}, {"-", ""}, {"D&elete\tCtrl+E", ""}, {"&Rename", "Ctrl+R"}, {"Rena&me All", "Ctrl+M"}, {"-", ""},
          {"Write &ID3 Tag", "Ctrl+I"}, {"&Tags from File Names", ""}, {"&Case and Replace...", ""}, {"-", ""}, {"Also write ID3&v2 tags", ""},
          {"Also write ID3v&1 tags", ""}, {"&Keep modification times", ""},
          {"New ID3v2 tags: 2.&3 (UTF-16)", ""}, {"New ID3v2 tags: 2.&4 (UTF-8)", ""},
          {"ID3v1 c&haracter set", ""}, {"-", ""}, {"More Ta&gs", ""}, {"&Number tracks...", ""},
          {"C&opy ID3v1 to ID3v2", ""}, {"Cop&y ID3v2 to ID3v1", ""}, {"Convert to ID3v2.3", ""},
          {"Convert to ID3v2.4", ""}, {"Remove the ID3v1 block", ""}, {"Remove the ID3v2 tag", ""}}},
        {"&Playlist",
         {{"Ope&n...", "Ctrl+N"}, {"-", ""}, {"&Shuffle", "Ctrl+S"}, {"&Calculate", "Ctrl+C"}, {"-", ""},
          {"&Build...", "Ctrl+B"}, {"Export to &Winamp", "Ctrl+W"}, {"Save as &text...", "Ctrl+T"}, {"-", ""},
          {"&Follow", ""}, {"Pla&yer", ""}, {"&Keep the list between runs", ""}}},
        {"Hel&p", {{"Abo&ut", "Ctrl+U"}}},
    };
    const QList<QAction*> bar = w.Form->menuBar()->actions();
    // The sizes are compared before the loop, which makes the indexing below valid and catches an
    // extra menu at the end.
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
            // toString() gives the portable form by default, so "Ctrl+O" compares the same
            // whatever the language of the desktop.
            QCOMPARE(entries[i]->shortcut().toString(), QString(e.Shortcut));
        }
    }
}

// The steps build on each other: the selection is what gets copied, the cut empties the box, and
// the pastes need what the cut left on the clipboard. Moving one changes what the later ones see.
void WindowTest::editingKeysStayWithTheTextBoxes()
{
    WindowHarness w;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Focus and Text differ for the genre box alone: the keys go to the combo box, but the text
    // and its selection live in the line edit inside it.
    const struct Case {
        const char* Name;
        QWidget* Focus;   // the control the user is in
        QLineEdit* Text;  // its text
    } cases[] = {
        {"title box", w->TitleEdit, w->TitleEdit},
        {"separator box", w->Separator, w->Separator},
        {"genre box", w->cbGenre, w->cbGenre->lineEdit()},
    };
    for (const Case& c : cases) {
        c.Focus->setFocus();
        QTRY_VERIFY2(c.Focus->hasFocus(), c.Name);
        const QString before = c.Text->text();
        // A known text goes onto the clipboard first, so that finding the box's text there later
        // proves that Ctrl+C copied it.
        clipboard->setText("clipped");
        // Ctrl+A selects everything, Ctrl+C copies it (Calculate is not run).
        QTest::keyClick(c.Focus, Qt::Key_A, Qt::ControlModifier);
        QVERIFY2(c.Text->selectedText() == before, c.Name);
        QTest::keyClick(c.Focus, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(clipboard->text() == before, c.Name);
        // Calculate writes its totals into the count box, so an empty box shows that the menu's
        // Ctrl+C did not run.
        QVERIFY2(w->CountLbl->text().isEmpty(), c.Name);
        // Ctrl+X cuts it (the window stays), Ctrl+V pastes it back twice.
        QTest::keyClick(c.Focus, Qt::Key_X, Qt::ControlModifier);
        QVERIFY2(c.Text->text().isEmpty() && clipboard->text() == before, c.Name);
        // Ctrl+X is also the shortcut of "&Close"; a visible window shows that the key went to the
        // text box.
        QVERIFY2(w.Form->isVisible(), c.Name);
        QTest::keyClick(c.Focus, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(c.Focus, Qt::Key_V, Qt::ControlModifier);
        // The first paste fills the emptied box and the second appends: "Song Title" becomes "Song
        // TitleSong Title".
        QVERIFY2(c.Text->text() == before + before, c.Name);
        // Ctrl+Z takes the last paste back.
        QTest::keyClick(c.Focus, Qt::Key_Z, Qt::ControlModifier);
        // One undo step removes one paste, not both, so the box is back at its start text.
        QVERIFY2(c.Text->text() == before, c.Name);
    }
    // The menu's other keys still work from a text box: Ctrl+O runs Add.
    w->TitleEdit->setFocus();
    QTest::keyClick(w->TitleEdit, Qt::Key_O, Qt::ControlModifier);
    // Exactly one request means that the key ran Add once, and it makes reading element 0 below
    // valid.
    QCOMPARE(w.Dialogs.FileRequests.size(), std::size_t(1));
    QCOMPARE(w.Dialogs.FileRequests[0].Filter, std::string("MP3 Files|*.mp3"));
    QVERIFY(w.Errors().empty());
}

void WindowTest::menuKeysWorkOutsideTextBoxes()
{
    WindowHarness w;
    // The entry names a file that is not there. That does not matter to the list, and it gives
    // Calculate something to warn about.
    w->ListBox1->Assign({"/music/a.mp3"});
    w->ListBox1->setItemIndex(0);
    w->ListBox1->setFocus();
    QTRY_VERIFY(w->ListBox1->hasFocus());
    // Ctrl+A, Ctrl+V and Ctrl+Z change nothing in the list.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_V, Qt::Key_Z})
        QTest::keyClick(w->ListBox1, key, Qt::ControlModifier);
    QCOMPARE(w.Entries(), (std::vector<std::string>{"/music/a.mp3"}));
    QCOMPARE(w->ListBox1->ItemIndex(), 0);
    // Ctrl+C runs Calculate (the file is missing: a warning names it).
    QTest::keyClick(w->ListBox1, Qt::Key_C, Qt::ControlModifier);
    // One box covers the whole run: a count, a line with the reason for each file, and a note that
    // the totals leave them out.
    QCOMPARE(w.Warnings(), (std::vector<std::string>{"1 file could not be read:\n/music/a.mp3: No such file or "
                                                     "directory\nThey are left out of the totals."}));
    // With an empty list there is nothing to read, so Calculate writes plain zeros into the count
    // box.
    w->ListBox1->Clear();
    QTest::keyClick(w->ListBox1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(w->CountLbl->text(), QString("Size: 0 MB - Duration: 00:00:00"));
    // Ctrl+X closes the window, from a button too.
    w->CalculateBtn->setFocus();
    QTest::keyClick(w->CalculateBtn, Qt::Key_X, Qt::ControlModifier);
    // Kept as the last step, because the window is closed from here on.
    QVERIFY(!w.Form->isVisible());
}

void WindowTest::menuOwnKeysDoNothing()
{
    WindowHarness w;
    w->ListBox1->Assign({"a.mp3", "b.mp3"});
    w->ListBox1->setItemIndex(0);
    w->TitleEdit->setFocus();
    // Starting at position 0 makes a stray "end of line" visible: it would move the cursor to 10,
    // the length of "Song Title".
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
    // No message box and no file dialog was asked for, so none of the four keys started a command
    // that needs one.
    QVERIFY(w.Dialogs.Boxes.empty() && w.Dialogs.FileRequests.empty());
    // "Export to &Winamp" is disabled: Ctrl+W sends nothing.
    QTest::keyClick(w->TitleEdit, Qt::Key_W, Qt::ControlModifier);
    // The harness's link keeps the messages sent through it, so an empty record shows that nothing
    // went out.
    QVERIFY(w.Link->Messages.empty());
    // Ctrl+U belongs to "Abo&ut": the box keeps its text.
    w->TitleEdit->setCursorPosition(4);
    // The cursor stands behind "Song", so a "delete to start" would leave " Title" in the box.
    QTest::keyClick(w->TitleEdit, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(w->TitleEdit->text(), QString("Song Title"));
    // Its menu entry deletes.
    w->Delete1->trigger();
    // The first entry has been selected since the start of the test, so it is "a.mp3" that goes.
    QCOMPARE(w.Entries(), (std::vector<std::string>{"b.mp3"}));
}

void WindowTest::addDeleteClear()
{
    WindowHarness w;
    // One answer for each time the file dialog opens, used up in order: the first for the button,
    // the second for the menu entry, and the empty one stands for a cancelled dialog.
    w.Dialogs.OpenFiles = {"/music/a.mp3", "/music/a.mp3", ""};
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    // Goes by its effect, not its name: the action adds the next chosen file to the list, just as
    // the button does.
    w->Openlist1->trigger();
    // The same path may stand in the list twice; adding does not filter out duplicates.
    QCOMPARE(w.Entries(), (std::vector<std::string>{"/music/a.mp3", "/music/a.mp3"}));
    // Adding selects nothing, which the delete without a selection further down relies on.
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QCOMPARE(w->CountLbl->text(), QString("2 files"));
    QTest::mouseClick(w->AddBtn, Qt::LeftButton); // cancelled
    // The cancelled dialog adds no entry, not even an empty one.
    QCOMPARE(w->ListBox1->Count(), 2);
    QCOMPARE(w.Dialogs.FileRequests.back().Filter, std::string("MP3 Files|*.mp3"));

    // Delete without a selection does nothing and reports nothing.
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    // That nothing was reported is settled by the check for errors at the very end, which covers
    // all steps of this test.
    QCOMPARE(w->ListBox1->Count(), 2);
    // Delete the selected entry: afterwards none is selected, the panel keeps
    // what it showed.
    w.ClickEntry(1);
    // Read after the click, since selecting an entry may change the panel. It is this later text
    // that has to outlast both the delete and the clear.
    const QString title = w->TitleEdit->text();
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 1);
    // The selection does not move on to the entry that is left, so pressing Delete again would not
    // remove it by accident.
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QCOMPARE(w->TitleEdit->text(), title);

    // The count box follows the list.
    QCOMPARE(w->CountLbl->text(), QString("1 file"));
    // A text the program would not write itself, so "0 files" afterwards proves that Clear set the
    // box anew.
    w->CountLbl->setText("stale");
    QTest::mouseClick(w->ClearBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 0);
    QCOMPARE(w->CountLbl->text(), QString("0 files"));
    // Clearing a list that is already empty must be harmless.
    QTest::mouseClick(w->ClearBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->Count(), 0);
    QCOMPARE(w->TitleEdit->text(), title);
    QVERIFY(w.Errors().empty());
}

void WindowTest::errorsGoToTheErrorBoxAndTheProgramRunsOn()
{
    // A fresh directory in which "missing.m3u" is not created, so opening it is bound to fail.
    TempDir dir;
    WindowHarness w;
    // Assign() leaves no entry selected, so the index is -1 when the handler runs. The handler is
    // called directly because a real click on the row would select it first.
    w->ListBox1->Assign({"a.mp3"});
    // The list's selection event with no entry selected: the index error
    // ends the handler in the error box.
    w->ListBox1->OnClick(w->ListBox1);
    QCOMPARE(w.Errors(), (std::vector<std::string>{"List index out of bounds (-1)"}));
    // The error box goes out without a caption of its own.
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string());
    // A playlist that cannot be opened: the list is unchanged.
    w.Dialogs.OpenFiles = {dir / "missing.m3u"};
    // Runs the command that opens a playlist, with the scripted answer as the chosen file.
    w->N2->trigger();
    // The message carries the full path, which is why the expected text is put together from the
    // directory's name.
    QCOMPARE(w.Errors().back(), "Cannot open file " + (dir / "missing.m3u"));
    QCOMPARE(w.Entries(), (std::vector<std::string>{"a.mp3"}));
    // The program runs on.
    w.Dialogs.OpenFiles = {"/b.mp3"};
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    // Both earlier errors ended only their own handler; a later command still does its work and
    // appends to the same list.
    QCOMPARE(w.Entries(), (std::vector<std::string>{"a.mp3", "/b.mp3"}));
    QVERIFY(w.Form->isVisible());
}

// Tests the chooser class first on its own with scripted answers, then the instance that belongs
// to the window, whose title differs.
void WindowTest::folderChooserPrompt()
{
    testsupport::ScriptedDialogs dialogs;
    filescan::TDirChooser chooser;
    QCOMPARE(chooser.Title(), std::string("Selectionnez un r\xE9pertoire"));
    // The title is kept in a single-byte encoding: 17 characters, one byte for the accented letter
    // and 8 more make 26. In UTF-8 the same text would take 27 bytes.
    QCOMPARE(chooser.Title().size(), std::size_t(26));
    chooser.setText("/before");
    // A different path from the text set before, so a cancelled dialog that fell back to the
    // default folder would be noticed.
    chooser.setDefaultDir("/ignored");
    // An answer for each call of Execute(): the empty one cancels, the second one chooses a
    // folder.
    dialogs.Folders = {"", "/music"};
    QVERIFY(!chooser.Execute());
    // Cancelling leaves the earlier text alone, so callers must go by the result of Execute() and
    // not by whether Text() is empty.
    QCOMPARE(chooser.Text(), std::string("/before"));
    // The dialog receives the title converted to UTF-8: the single byte E9 has become the pair C3
    // A9.
    QCOMPARE(dialogs.FolderPrompts.back(), std::string("Selectionnez un r\xC3\xA9pertoire"));
    QVERIFY(chooser.Execute());
    QCOMPARE(chooser.Text(), std::string("/music"));

    WindowHarness w;
    QCOMPARE(w->FolderDialog.Title(), std::string("Choose a folder"));
    QVERIFY(!w->FolderDialog.ReadOnly());
    w.Dialogs.Folders = {""};
    // Stands for whatever the count box showed, so that a cancelled choice can be seen to leave it
    // as it was.
    w->CountLbl->setText("before");
    w->ListBox1->Assign({"x"});
    QTest::mouseClick(w->RxSpeedButton4, Qt::LeftButton);
    QCOMPARE(w.Dialogs.FolderPrompts.back(), std::string("Choose a folder"));
    QCOMPARE(w->CountLbl->text(), QString("before"));
    // The list is neither emptied nor added to when the dialog is cancelled.
    QCOMPARE(w->ListBox1->Count(), 1);
}

// Supplies main() and runs the private slots in the order of their declaration. The .moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
