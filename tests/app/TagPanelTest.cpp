// The tag panel of the main window: selection by mouse and keyboard, the
// locks, the genre box, writing the tag, the encodings of the boxes and a
// selection made while a load runs (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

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

#include <unistd.h>

#include <filesystem>
#include <functional>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;

class TagPanelTest : public QObject {
    Q_OBJECT
private slots:
    void selectionFillsThePanel();
    void selectionByKeyboard();
    void locksKeepTheirBoxes();
    void genreBox();
    void writeTagConfirmedAndRefused();
    void writeTagFailureWarns();
    void placeholdersAreNeverWritten();
    void tagTextsEndAtTheirFirstZeroAndAreWindows1252();
    void selectionDuringALoadRunsAgain();
    void tagComponentChangeRefreshesTheBoxes();
};

void TagPanelTest::selectionFillsThePanel()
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
    // An untagged file: the title is the file name, a grey placeholder as
    // "[notag]" is: no text of the box.
    w.ClickEntry(1);
    QCOMPARE(w->TitleEdit->placeholderText(), QString("long.mp3"));
    QCOMPARE(w->ArtistEdit->placeholderText(), QString("[notag]"));
    QCOMPARE(w->TitleEdit->text() + w->ArtistEdit->text(), QString());
    // A missing file: the not-found title, zeros, "Play" enabled.
    w->Play->setEnabled(false);
    w.ClickEntry(4);
    QCOMPARE(Shown(w->TitleEdit), QString("[not found: missing.mp3]"));
    QCOMPARE(w->BitEdit->text(), QString("0 kbps"));
    QCOMPARE(w->SizeEdit->text(), QString("0 kb"));
    QCOMPARE(w->DurationEdit->text(), QString("00:00:00"));
    QVERIFY(w->Play->isEnabled());
    QVERIFY(w.Errors().empty());
}

void TagPanelTest::selectionByKeyboard()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"First", "", "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{"Second", "", "", "", "", 0, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    // The click gives the arrow keys a row to start from.
    w.ClickEntry(0);
    QCOMPARE(w->TitleEdit->text(), QString("First"));
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    QCOMPARE(w->ListBox1->ItemIndex(), 1);
    QCOMPARE(w->TitleEdit->text(), QString("Second"));
    QCOMPARE(w->Analyser->FileName(), dir / "b.mp3");
    // Going back loads the first file again, so the panel does not depend on the direction of the
    // move.
    QTest::keyClick(w->ListBox1, Qt::Key_Up);
    QCOMPARE(w->TitleEdit->text(), QString("First"));
}

void TagPanelTest::locksKeepTheirBoxes()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"TitleA", "ArtistA", "AlbumA", "2001", "CommentA", 1, 0});
    WriteMp3(dir / "b.mp3", Tag{"TitleB", "ArtistB", "AlbumB", "2002", "CommentB", 2, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    w.ClickEntry(0);

    // The value is read through a function because the genre is a combo box and the others are
    // line edits; calling it after each click gives the text of that moment. Genres 1 and 2 are
    // Classic Rock and Country.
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
        // The round starts from the first file with the lock off, so the box holds that file's
        // value before it is locked. A lock left on from the round before would spoil this.
        w.ClickEntry(0);
        c.Lock->setChecked(true);
        w.ClickEntry(1);
        QCOMPARE(c.Shown(), QString(c.Kept));
        QCOMPARE(w->TitleEdit->text(), QString("TitleB")); // no title lock
        c.Lock->setChecked(false);
        // Row 1 is already selected here. Clicking it again must still load the file, or the
        // unlocked box would go on showing the old value.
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
    // The tag is the last 128 bytes: 3 for "TAG", 30 for the title, then the artist at offset 33.
    QCOMPARE(bytes.substr(bytes.size() - 128 + 33, 7), std::string("ArtistA"));
}

void TagPanelTest::genreBox()
{
    TempDir dir;
    WindowHarness w;
    QCOMPARE(w->cbGenre->count(), 81);
    QCOMPARE(w->cbGenre->itemText(0), QString("Blues"));
    QCOMPARE(w->cbGenre->itemText(79), QString("Hard Rock"));
    QCOMPARE(w->cbGenre->itemText(80), QString("Unknown"));
    QCOMPARE(w->cbGenre->currentIndex(), -1);
    QCOMPARE(w->cbGenre->currentText(), QString("Unknown"));

    // The genre shown; a write of another field keeps the genre byte, a
    // genre chosen or typed is written by its name.
    struct Case {
        const char* Name;
        unsigned char Stored;
        int Shown;         // selected position
        int Chosen;        // entry chosen before the write, -1 none
        const char* Typed; // text typed instead, or nullptr
        unsigned char Written;
    } cases[] = {
        {"genre 17", 17, 17, -1, nullptr, 17},
        {"genre 80 shows Unknown and stays when not edited", 80, 80, -1, nullptr, 80},
        {"genre 80 chosen again as Unknown: 255", 80, 80, 80, nullptr, 255},
        {"genre 255 selects none", 255, -1, -1, nullptr, 255},
        {"genre 100 selects none and stays", 100, -1, -1, nullptr, 100},
        {"Jazz chosen", 255, -1, 8, nullptr, 8},
        {"a typed name of the table is its number", 5, 5, -1, "funk", 5},
        {"a typed name the table lacks: 255", 5, 5, -1, "Synthwave", 255},
    };
    for (const Case& c : cases) {
        const std::string path = dir / (std::string(c.Name) + ".mp3");
        WriteMp3(path, Tag{"T", "A", "", "", "", c.Stored, 0});
        w->ListBox1->Assign({path});
        w.ClickEntry(0);
        QVERIFY2(w->cbGenre->currentIndex() == c.Shown, c.Name);
        TypeInto(w->TitleEdit, "T2");
        if (c.Chosen >= 0) {
            w->cbGenre->setCurrentIndex(c.Chosen);
            emit w->cbGenre->activated(c.Chosen);
        }
        if (c.Typed)
            TypeInto(w->cbGenre->lineEdit(), c.Typed);
        w.Dialogs.Replies = {platform::mrYes};
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        const std::string bytes = ReadFile(path);
        QVERIFY2(static_cast<unsigned char>(bytes.back()) == c.Written, c.Name);
        QVERIFY2(bytes.substr(bytes.size() - 125, 3) == std::string("T2\0", 3), c.Name);
    }
}

void TagPanelTest::writeTagConfirmedAndRefused()
{
    TempDir dir;
    WindowHarness w;
    const std::string path = dir / "a.mp3";
    WriteMp3(path, Tag{"Old", "Old", "Old", "1990", "Old", 3, 0});
    const std::string before = ReadFile(path);
    w->ListBox1->Assign({path});
    w.ClickEntry(0);
    TypeInto(w->TitleEdit, QString(35, 'T'));
    TypeInto(w->YearEdit, "198765");
    TypeInto(w->ArtistEdit, "New Artist");

    w.Dialogs.Replies = {platform::mrNo};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string("Confirm"));
    QCOMPARE(w.Dialogs.Boxes.back().Text, std::string("Are you sure you want to write TAG to this file?"));
    QCOMPARE(w.Dialogs.Boxes.back().Buttons, unsigned(platform::mbYes | platform::mbNo));
    QCOMPARE(ReadFile(path), before); // No: the file's bytes are unchanged
    QCOMPARE(w->CountLbl->text(), QString());

    w.Dialogs.Replies = {platform::mrYes};
    w->WriteID3Tag1->trigger();
    QCOMPARE(w->CountLbl->text(), QString("Written")); // a word after the write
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

namespace {

// Runs `call` as an ordinary user (uid 65534) when the test runs as root,
// so that file permissions count; as any other user it just runs it.
void AsOrdinaryUser(const std::function<void()>& call)
{
    const bool root = geteuid() == 0;
    if (root)
        QVERIFY(setegid(65534) == 0 && seteuid(65534) == 0);
    call();
    if (root)
        QVERIFY(seteuid(0) == 0 && setegid(0) == 0);
}

} // namespace

void TagPanelTest::writeTagFailureWarns()
{
    TempDir dir;
    // An ordinary user must reach the files.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    WindowHarness w;
    // An empty list: the command is disabled, nothing is asked.
    QVERIFY(!w->WriteID->isEnabled() && !w->WriteID3Tag1->isEnabled());
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QVERIFY(w.Dialogs.Boxes.empty());
    // Entries, but no file ever selected.
    w->ListBox1->Assign({dir / "never selected.mp3"});
    TypeInto(w->TitleEdit, "T");
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string("Warning"));
    QCOMPARE(w.Dialogs.Boxes.back().Text, std::string("Error writing tag to file: no file is selected"));
    QCOMPARE(w.Dialogs.Boxes.back().Buttons, unsigned(platform::mbOK));

    // Each file that cannot be written: its tag kind says why when it is
    // selected, and the warning names the file and the reason. Nothing of
    // it changes.
    const std::string gone = dir / "gone.mp3", folder = dir / "folder.mp3", locked = dir / "locked.mp3";
    WriteMp3(gone, Tag{"T", "A", "", "", "", 0, 0});
    std::filesystem::create_directory(folder);
    WriteMp3(locked, Tag{"T", "A", "", "", "", 0, 0});
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::string lockedBytes = ReadFile(locked);
    struct Case {
        const char* Name;
        std::string Path;
        bool AsUser;
        const char* Kind;      // the tag kind shown on selection
        std::function<void()> BeforeWrite;
        const char* Reason;
    } cases[] = {
        {"removed after the selection", gone, false, "Tags: ID3v1", [&] { std::filesystem::remove(gone); },
         "No such file or directory"},
        {"a folder named .mp3", folder, false, "Tags: cannot be read (Is a directory)", {}, "Is a directory"},
        {"no read permission", locked, true, "Tags: cannot be read (Permission denied)", {}, "Permission denied"},
        {"missing", dir / "missing.mp3", false, "Tags: cannot be read (No such file or directory)", {},
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        w->ListBox1->Assign({c.Path});
        w->CountLbl->setText("before");
        auto run = [&] {
            w.ClickEntry(0);
            QVERIFY2(w->TagKindLbl->text() == QString(c.Kind), qPrintable(w->TagKindLbl->text()));
            if (c.BeforeWrite)
                c.BeforeWrite();
            TypeInto(w->TitleEdit, "New");
            w.Dialogs.Replies = {platform::mrYes};
            QTest::mouseClick(w->WriteID, Qt::LeftButton);
        };
        if (c.AsUser)
            AsOrdinaryUser(run);
        else
            run();
        QVERIFY2(w.Dialogs.Boxes.back().Text == "Error writing tag to file: " + c.Path + ": " + c.Reason,
                 w.Dialogs.Boxes.back().Text.c_str());
        QVERIFY2(w->CountLbl->text() == QString("before"), c.Name); // no "Written"
    }
    QVERIFY(!std::filesystem::exists(gone));
    QVERIFY(std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder));
    QCOMPARE(ReadFile(locked), lockedBytes);
    QVERIFY(w.Errors().empty());
}

void TagPanelTest::placeholdersAreNeverWritten()
{
    TempDir dir;
    WindowHarness w;
    const std::string empty = dir / "empty.mp3", untagged = dir / "untagged.mp3", tagged = dir / "tagged.mp3";
    testsupport::WriteFile(empty, "");
    appfixtures::WriteMp3(untagged, 4000);
    WriteMp3(tagged, Tag{"Title", "Artist", "", "", "", 3, 0});
    w->ListBox1->Assign({empty, untagged, tagged});
    // Nothing edited: nothing written, no question asked.
    for (int row = 0; row < 3; ++row) {
        w.ClickEntry(row);
        const std::string before = ReadFile(w->ListBox1->Get(row));
        const std::size_t boxes = w.Dialogs.Boxes.size();
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        QCOMPARE(w->CountLbl->text(), QString("Nothing to write"));
        QCOMPARE(w.Dialogs.Boxes.size(), boxes);
        QCOMPARE(ReadFile(w->ListBox1->Get(row)), before);
    }
    // One box edited on an untagged file: that field alone, none of the
    // placeholders ("[notag]", the file name, the blank year).
    for (const std::string& path : {empty, untagged}) {
        w.ClickEntry(path == empty ? 0 : 1);
        TypeInto(w->CommentEdit, "heard");
        w.Dialogs.Replies = {platform::mrYes};
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        const std::string bytes = ReadFile(path);
        QCOMPARE(bytes.substr(bytes.size() - 128),
                 appfixtures::TagBlock(Tag{"", "", "", "", "heard", 255, 0}));
    }
    // A locked box writes its text into the next file only where it differs.
    w.ClickEntry(2);
    w->LockArtist->setChecked(true);
    w.ClickEntry(1);
    QCOMPARE(w->ArtistEdit->text(), QString("Artist"));
    const std::size_t boxes = w.Dialogs.Boxes.size();
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.size(), boxes + 1);
    QCOMPARE(ReadFile(untagged).substr(ReadFile(untagged).size() - 95, 7), std::string("Artist\0", 7));
    w.ClickEntry(2);
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Nothing to write"));
}

void TagPanelTest::tagTextsEndAtTheirFirstZeroAndAreWindows1252()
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
    TypeInto(w->TitleEdit, QString::fromUtf8("\xE2\x82\xAC \xC3\xBC \xE4\xB8\xAD"));
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    const std::string tag = ReadFile(path).substr(ReadFile(path).size() - 128);
    QCOMPARE(tag.substr(3, 6), std::string("\x80 \xFC ?\0", 6));
}

void TagPanelTest::selectionDuringALoadRunsAgain()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"First", "", "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{"Second", "", "", "", "", 0, 0});
    // The frame search pumps: the user selects the second entry meanwhile.
    std::string junk(5000, '\x01');
    // The 5,000 bytes in front contain no FF, with which an MPEG frame begins, so the search has
    // to walk through them and pumps on the way. The tag stays at the end of the file.
    testsupport::WriteFile(dir / "a.mp3", junk + ReadFile(dir / "a.mp3"));
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    bool clicked = false;
    // The flag is set before the click because the load started by that click may pump too;
    // without it the hook could call itself again and again.
    auto previous = platform::SetPumpHook([&] {
        if (!clicked) {
            clicked = true;
            w.ClickEntry(1);
        }
    });
    // The second click happens inside this one, while the first file is still loading.
    w.ClickEntry(0);
    // Put back before the checks: a failed check leaves the slot at once, and the hook refers to
    // local variables that would then be gone.
    platform::SetPumpHook(previous);
    QVERIFY(clicked);
    QCOMPARE(w->ListBox1->ItemIndex(), 1);
    // The later selection must win in the analyser and in the boxes; the interrupted load may not
    // put the first file's values back.
    QCOMPARE(w->Analyser->FileName(), dir / "b.mp3");
    QCOMPARE(w->TitleEdit->text(), QString("Second"));
}

void TagPanelTest::tagComponentChangeRefreshesTheBoxes()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"TitleA", "ArtistA", "AlbumA", "2001", "CommentA", 4, 0});
    WriteMp3(dir / "b.mp3", Tag{"TitleB", "ArtistB", "AlbumB", "2002", "CommentB", 9, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    w.ClickEntry(0);
    w->LockArtist->setChecked(true);
    TypeInto(w->ArtistEdit, "typed");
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

// QTEST_MAIN creates the application object that widgets need before the slots run.
QTEST_MAIN(TagPanelTest)
#include "TagPanelTest.moc"
