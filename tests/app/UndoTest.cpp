// Edit > Undo and Redo on real files in a temporary folder: every kind of
// change taken back and forth (the files byte for byte as before, the list
// as before), the menu items' texts and states, Ctrl+Z and Ctrl+Shift+Z in
// the list and Ctrl+Z in a text box, the refusals (a file that appeared at
// an old name, a file changed since the write) and the bound on the tag
// bytes kept, with its question (offscreen). The steps themselves are
// tested in tests/session.
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "widgets/FlatButton.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Ctrl+Z with the list focused, as the user presses it.
void PressUndo(WindowHarness& w)
{
    // The key acts on the list only while the list has the focus; in a text box the same key
    // undoes typing.
    w->ListBox1->setFocus();
    QTest::keyClick(w->ListBox1, Qt::Key_Z, Qt::ControlModifier);
}

QString UndoText(WindowHarness& w) { return w->Undo1->text(); }
QString RedoText(WindowHarness& w) { return w->Redo1->text(); }

// Ctrl+Shift+Z with the list focused.
void PressRedo(WindowHarness& w)
{
    w->ListBox1->setFocus();
    QTest::keyClick(w->ListBox1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// The contents of every file of a folder, by name.
std::map<std::string, std::string> Contents(const std::string& dir)
{
    // Two of these maps are equal only if the names and the bytes both agree, so a file left over
    // or missing shows as well as a changed one. Subfolders are not entered, so it suits folders
    // that hold plain files only.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

} // namespace

// The window tests share one pattern: fill the list with Assign, which records no step, make a
// change through the window's own controls, check the menu text, undo, and compare with a snapshot
// taken before. No state passes from one test to the next, as each makes its own window and folder
// where it needs them.
class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void listChanges();
    void ctrlZInATextBoxEditsTheBox();
    void renames();
    void renameBackNeverReplaces();
    void tagWrites();
    void changedFilesAreLeftAlone();
    void boundAsksFirst();
    void restoreTagBytesCore();
};

void UndoTest::listChanges()
{
    TempDir dir;
    WindowHarness w;
    QVERIFY(!w->Undo1->isEnabled());
    QCOMPARE(UndoText(w), QString("&Undo"));
    // The names need no files behind them, as these changes concern the list alone. Thirty
    // distinct names have 30! orders, so a shuffle has practically no chance of leaving the list
    // as it was and failing the check that something changed.
    std::vector<std::string> start;
    for (int i = 0; i < 30; ++i)
        start.push_back(dir / ("e" + std::to_string(i) + ".mp3"));
    appfixtures::WriteMp3(dir / "folder/f1.mp3", 4000);
    WriteFile(dir / "list.m3u", "one.mp3\ntwo.mp3\n");
    appfixtures::WriteMp3(dir / "y.mp3", 4000);

    struct Case {
        const char* Name;
        std::function<void()> Change;
        // The undo text expected after the change; the redo text is derived from it.
        QString Text;
    } cases[] = {
        {"delete", [&] { w.ClickEntry(1); w->DeleteBtn->click(); }, "&Undo Delete"},
        {"clear", [&] { w->ClearBtn->click(); }, "&Undo Clear"},
        {"shuffle", [&] { w->Shuffle1->trigger(); }, "&Undo Shuffle"},
        {"drag", [&] { w.ClickEntry(0); w->ListBox1DragDrop(w->ListBox1, w->ListBox1, w.EntryPoint(3).x(), w.EntryPoint(3).y()); },
         "&Undo Move"},
        {"folder load", [&] { w.Dialogs.Folders = {dir / "folder"}; w->ScanDir->trigger(); }, "&Undo Open directory"},
        {"playlist", [&] { w.Dialogs.OpenFiles = {dir / "list.m3u"}; w->N2->trigger(); }, "&Undo Open playlist"},
        {"add", [&] { w.Dialogs.OpenFiles = {dir / "x.mp3"}; w->AddBtn->click(); }, "&Undo Add"},
        {"drop",
         [&] {
             w->ListBox1DropFiles(w->ListBox1, {dir / "folder", dir / "y.mp3"}, w.EntryPoint(2).x(), w.EntryPoint(2).y());
             // The drop goes on inserting after the call returns. Without this wait, which keeps
             // the event loop running, the list would be compared while entries are still being
             // added.
             QTRY_VERIFY(!w->Inserting());
         },
         "&Undo Add files"},
    };
    for (const Case& c : cases) {
        w->ListBox1->Assign(start);
        c.Change();
        // A change that did nothing would make the undo check below pass without testing anything.
        QVERIFY2(w.Entries() != start, c.Name);
        QVERIFY2(w->Undo1->isEnabled(), c.Name);
        QCOMPARE(UndoText(w), c.Text);
        const std::vector<std::string> changed = w.Entries();
        PressUndo(w);
        QVERIFY2(w.Entries() == start, c.Name);
        // The list was set without a step before the change: nothing
        // earlier to undo; the change to redo.
        QVERIFY2(!w->Undo1->isEnabled(), c.Name);
        QCOMPARE(UndoText(w), QString("&Undo"));
        QVERIFY2(w->Redo1->isEnabled(), c.Name);
        // "&Undo Clear" becomes "Re&do Clear". The copy is needed because replace works in place
        // and c is const.
        QCOMPARE(RedoText(w), QString(c.Text).replace("&Undo", "Re&do"));
        PressRedo(w);
        // For the shuffle this means that redo brings back the recorded order and does not shuffle
        // afresh.
        QVERIFY2(w.Entries() == changed, c.Name);
        QCOMPARE(UndoText(w), c.Text);
        QVERIFY2(!w->Redo1->isEnabled(), c.Name);
        // Takes the redone step back, so that the next case again finds nothing earlier to undo
        // and the part after the loop finds the list at its start.
        w->Undo1->trigger();
    }
    // A command that changes nothing keeps the step it finds; many steps
    // go back one after the other.
    w->ClearBtn->click();
    // The list is already empty here. Had this second click recorded a step, the single undo below
    // would give back an empty list instead of the thirty entries.
    w->ClearBtn->click();
    QCOMPARE(UndoText(w), QString("&Undo Clear"));
    w->Undo1->trigger();
    QVERIFY(w.Entries() == start);
    w.ClickEntry(0);
    w->DeleteBtn->click();
    // Delete, Shuffle, Delete are now three steps. They come back latest first, and once all are
    // undone Redo offers the first of them, the Delete, again.
    w->Shuffle1->trigger();
    w.ClickEntry(0);
    w->DeleteBtn->click();
    QCOMPARE(UndoText(w), QString("&Undo Delete"));
    w->Undo1->trigger();
    QCOMPARE(UndoText(w), QString("&Undo Shuffle"));
    w->Undo1->trigger();
    w->Undo1->trigger();
    QVERIFY(w.Entries() == start);
    QCOMPARE(RedoText(w), QString("Re&do Delete"));
    QVERIFY(w.Warnings().empty() && w.Errors().empty());
}

void UndoTest::ctrlZInATextBoxEditsTheBox()
{
    WindowHarness w;
    // These files need not exist, because clearing the list and undoing that do not depend on
    // their contents.
    w->ListBox1->Assign({"/a.mp3", "/b.mp3"});
    w->ClearBtn->click();
    TypeInto(w->TitleEdit, "abc");
    QTest::keyClick(w->TitleEdit, Qt::Key_Z, Qt::ControlModifier);
    // Only a difference is asked for, since how much of the typing one undo takes back is the text
    // box's affair.
    QVERIFY(w->TitleEdit->text() != QString("abc")); // the box's own undo
    QVERIFY(w.Entries().empty());                     // the list stays cleared
    QVERIFY(w->Undo1->isEnabled());
    // Moves the focus to the list, so the same key now reaches the Clear step, which the undo in
    // the box left in place.
    PressUndo(w);
    QCOMPARE(w.Entries(), (std::vector<std::string>{"/a.mp3", "/b.mp3"}));
}

void UndoTest::renames()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "1.mp3", Tag{"One", "X", "", "", "", 0, 0});
    WriteMp3(dir / "2.mp3", Tag{"Two", "X", "", "", "", 0, 0});
    WriteMp3(dir / "3.mp3", Tag{"Three", "X", "", "", "", 0, 0});
    const auto before = Contents(dir.Path());
    // 1.mp3 is listed twice: four entries but three files. The undo text counts the files, and
    // both entries must follow their file to its new name and back.
    const std::vector<std::string> entries{dir / "1.mp3", dir / "2.mp3", dir / "3.mp3", dir / "1.mp3"};
    w->ListBox1->Assign(entries);
    w->RenameAll1->trigger();
    // Proves that the rename took place, artist and title making up the new name; otherwise the
    // comparison after the undo would hold trivially.
    QCOMPARE(Contents(dir.Path()).count("X - One.mp3"), std::size_t(1));
    QCOMPARE(UndoText(w), QString("&Undo Rename All (3 files)"));
    PressUndo(w);
    QVERIFY(Contents(dir.Path()) == before);
    QCOMPARE(w.Entries(), entries);
    QVERIFY(!w->Undo1->isEnabled());

    // One file renamed: its entries follow it back.
    w.ClickEntry(1);
    w->RenameOneBtn->click();
    QCOMPARE(w.Entries()[1], dir / "X - Two.mp3");
    QCOMPARE(UndoText(w), QString("&Undo Rename"));
    w->Undo1->trigger();
    QVERIFY(Contents(dir.Path()) == before);
    QCOMPARE(w.Entries(), entries);
    QVERIFY(w.Warnings().empty());
}

void UndoTest::renameBackNeverReplaces()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "1.mp3", Tag{"One", "X", "", "", "", 0, 0});
    WriteMp3(dir / "2.mp3", Tag{"Two", "X", "", "", "", 0, 0});
    const std::string two = ReadFile(dir / "2.mp3");
    w->ListBox1->Assign({dir / "1.mp3", dir / "2.mp3"});
    w->RenameAll1->trigger();
    // Read under the new name after the rename, to show later that the refused file kept its
    // contents there.
    const std::string one = ReadFile(dir / "X - One.mp3");
    // A new file where the first was.
    WriteFile(dir / "1.mp3", "meanwhile");
    PressUndo(w);
    // The complete list of warnings is compared, so 2.mp3, which does go back, must not be
    // mentioned.
    QCOMPARE(w.Warnings(), (std::vector<std::string>{"This file was not renamed back:\n" + dir / "X - One.mp3" +
                                                     ": a file named \"1.mp3\" exists"}));
    QCOMPARE(ReadFile(dir / "1.mp3"), std::string("meanwhile"));
    QCOMPARE(ReadFile(dir / "X - One.mp3"), one);
    QCOMPARE(ReadFile(dir / "2.mp3"), two);
    QVERIFY(!fs::exists(dir / "X - Two.mp3"));
    // One refusal does not stop the others, and each entry names the place where its file really
    // is: the first keeps the new name, the second has its old one again.
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "X - One.mp3", dir / "2.mp3"}));
}

void UndoTest::tagWrites()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", c = dir / "c.mp3";
    WriteMp3(a, Tag{"One", "Artist A", "Album A", "1991", "Note A", 1, 0});
    // With a track number, 7 here, an ID3v1 comment has room for 28 characters, so this block is
    // filled to its limit and a byte lost on the way back would show.
    WriteMp3(b, Tag{"Two", "Artist B", "Album B", "1992", std::string(28, 'n'), 2, 7});
    appfixtures::WriteMp3(c, 6000); // no tag at all
    // Gives b an ID3v2 tag beside its ID3v1 block, so the second case has two tags to restore. An
    // empty string returned from WriteTags means success.
    id3v2::TTagWrite create;
    create.V2 = id3v2::TV2Action::Create;
    create.Title = "Two (v2)";
    create.Track = "5/9";
    QCOMPARE(id3v2::WriteTags(b, create), std::string());
    // Taken only after the extra tag is in b, because the undo has to lead back to this state and
    // not to the file as first made.
    const auto before = Contents(dir.Path());
    w->ListBox1->Assign({a, b, c});

    struct Case {
        const char* Name;
        int Row;
        bool AlsoID3v2;
    } singles[] = {
        {"ID3v1 only", 0, false},
        {"both tags", 1, false},
        {"a new ID3v2 tag and ID3v1 block", 2, true},
    };
    // Each round ends with the files as in before, which lets all cases share the one snapshot.
    for (const Case& s : singles) {
        w->AlsoWriteID3v2->setChecked(s.AlsoID3v2);
        w.ClickEntry(s.Row);
        TypeInto(w->TitleEdit, "Changed");
        w.Dialogs.Replies.push_back(platform::mrYes);
        w->WriteID->click();
        QVERIFY2(Contents(dir.Path()) != before, s.Name);
        QCOMPARE(UndoText(w), QString("&Undo Write ID3 Tag"));
        PressUndo(w);
        QVERIFY2(Contents(dir.Path()) == before, s.Name);
        // The panel must follow the undo and no longer show the typed title; an empty box passes
        // too, as c had no title to go back to.
        QCOMPARE(w->TitleEdit->text().isEmpty() || w->TitleEdit->text() != QString("Changed"), true);
    }
    // The last case left the box checked, which would carry over into the batch writes below.
    w->AlsoWriteID3v2->setChecked(false);

    // A batch write of three files.
    w.ClickEntry(0);
    // The Shift click extends the selection from row 0 to row 2, so all three files are written in
    // one step.
    w.ClickEntry(2, Qt::ShiftModifier);
    TypeInto(w->AlbumEdit, "Größte");
    w.Dialogs.Replies.push_back(platform::mrYes);
    w->WriteID->click();
    QVERIFY(Contents(dir.Path()) != before);
    QCOMPARE(UndoText(w), QString("&Undo Write ID3 Tag (3 files)"));
    PressUndo(w);
    QVERIFY(Contents(dir.Path()) == before);

    // Two entries of one file: written twice, its first bytes come back.
    w->ListBox1->Assign({a, b, a});
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);
    TypeInto(w->YearEdit, "2001");
    w.Dialogs.Replies.push_back(platform::mrYes);
    w->WriteID->click();
    // Counted by entries here: a, b, a make 3, though only two files are involved.
    QCOMPARE(UndoText(w), QString("&Undo Write ID3 Tag (3 files)"));
    PressUndo(w);
    QVERIFY(Contents(dir.Path()) == before);
    QVERIFY(w.Warnings().empty() && w.Errors().empty());
}

void UndoTest::changedFilesAreLeftAlone()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", c = dir / "c.mp3";
    WriteMp3(a, Tag{"One", "A", "", "", "", 0, 0});
    WriteMp3(b, Tag{"Two", "B", "", "", "", 0, 0});
    WriteMp3(c, Tag{"Three", "C", "", "", "", 0, 0});
    // Only b is expected to return to its old bytes, so only its old contents are kept.
    const std::string beforeB = ReadFile(b);
    w->ListBox1->Assign({a, b, c});
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);
    TypeInto(w->AlbumEdit, "New");
    w.Dialogs.Replies.push_back(platform::mrYes);
    w->WriteID->click();
    // Read after the write, as the undo must leave a with the new tag and the added byte.
    const std::string afterA = ReadFile(a);
    // a: one byte more; c: the same size, another modification time.
    WriteFile(a, afterA + "x");
    // The first element is the access time, left as it is by UTIME_OMIT; the second sets the
    // modification time to 12345 seconds after the epoch. Size and bytes of c stay the same, so
    // the time alone gives the change away.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, c.c_str(), times, 0), 0);
    const std::string afterC = ReadFile(c);
    PressUndo(w);
    // Both refusals come in one warning, in the order of the list, and b is not named.
    QCOMPARE(w.Warnings(), (std::vector<std::string>{"The old tags of these files were not restored:\n" + a +
                                                     ": the file has changed since the tags were written\n" + c +
                                                     ": the file has changed since the tags were written"}));
    QCOMPARE(ReadFile(a), afterA + "x");
    QCOMPARE(ReadFile(b), beforeB);
    QCOMPARE(ReadFile(c), afterC);
    // The step is used up even though two of its files were refused, so it cannot be tried a
    // second time.
    QVERIFY(!w->Undo1->isEnabled());
}

void UndoTest::boundAsksFirst()
{
    // 64 MiB, or 67,108,864 bytes. The test lowers the bound of its own window instead of writing
    // that much tag data.
    QCOMPARE(session::THistory::DefaultBound, std::int64_t(64) * 1024 * 1024);
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3";
    WriteMp3(a, Tag{"One", "A", "", "", "", 0, 0});
    WriteMp3(b, Tag{"Two", "B", "", "", "", 0, 0});
    const auto before = Contents(dir.Path());
    // Two ID3v1 blocks: 256 bytes, over a bound of 200.
    w->Session->History.Bound = 200;
    w->ListBox1->Assign({a, b});
    w->Shuffle1->trigger(); // something to undo before
    w.ClickEntry(0);
    w.ClickEntry(1, Qt::ShiftModifier);
    TypeInto(w->AlbumEdit, "New");
    // The question gives the bound in whole MiB, and 200 bytes come to 0 of them.
    const std::string question =
        "The old tags of these files take more than 0 MiB: this write cannot be undone. Write anyway?";
    // No: nothing is written, the earlier record stays.
    w.Dialogs.Replies = {platform::mrYes, platform::mrNo};
    w->WriteID->click();
    QCOMPARE(w.Dialogs.Boxes.back().Text, question);
    QVERIFY(Contents(dir.Path()) == before);
    QCOMPARE(UndoText(w), QString("&Undo Shuffle"));
    // Yes: written, and nothing to undo.
    w.Dialogs.Replies = {platform::mrYes, platform::mrYes};
    w->WriteID->click();
    QVERIFY(Contents(dir.Path()) != before);
    // The write also drops the Shuffle step that was there before, so nothing at all is left to
    // undo.
    QVERIFY(!w->Undo1->isEnabled());
    // Within the bound, no question.
    w->Session->History.Bound = 256;
    const std::size_t boxes = w.Dialogs.Boxes.size();
    TypeInto(w->AlbumEdit, "Newer");
    w.Dialogs.Replies = {platform::mrYes};
    w->WriteID->click();
    // One box more is the usual confirmation alone.
    QCOMPARE(w.Dialogs.Boxes.size(), boxes + 1);
    QVERIFY(w->Undo1->isEnabled());
}

// The core entry point alone: tags put back around the audio, whatever the
// file holds now.
void UndoTest::restoreTagBytesCore()
{
    TempDir dir;
    const std::string audio = appfixtures::Audio(4000);
    // The header's last byte, 0x14, announces 20 bytes after the ten of the header: 4 for "TIT2",
    // 8 for the frame's size, flags, encoding and text "x", and 8 of padding. Change one part and
    // the size must change with it. The lengths are passed because the data holds zeros.
    const std::string v2 = std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + "TIT2" +
                           std::string("\x00\x00\x00\x02\x00\x00\x00x", 8) + std::string(8, '\0');
    // 3 + 125 makes the 128 bytes of an ID3v1 block.
    const std::string v1 = "TAG" + std::string(125, 'v');
    struct Case {
        const char* Name;
        std::string Now;
        // The complete result wanted, not a change to the file: an empty V2 or V1 means that the
        // file is to have no such tag afterwards.
        id3v2::TTagBytes Wanted;
    } cases[] = {
        {"tags given back to a bare file", audio, {v2, v1}},
        {"tags taken away", v2 + audio + v1, {"", ""}},
        {"the ID3v1 block alone", v2 + audio, {v2, v1}},
        {"another ID3v2 tag", std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + audio + v1, {v2, ""}},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.Now);
        QCOMPARE(id3v2::RestoreTagBytes(path, c.Wanted), std::string());
        // Compares the whole file, so it also catches remains of a replaced tag, as in the last
        // case, where a tag of ten bytes gives way to one of thirty.
        QVERIFY2(ReadFile(path) == c.Wanted.V2 + audio + c.Wanted.V1, c.Name);
        // Reading the tags back must give the same two parts, so that what ReadTagBytes takes from
        // a file can be handed to RestoreTagBytes as it is.
        id3v2::TTagBytes read;
        QCOMPARE(id3v2::ReadTagBytes(path, read), std::string());
        QVERIFY2(read.V2 == c.Wanted.V2 && read.V1 == c.Wanted.V1, c.Name);
    }
    // rfind with position 0 tests only the beginning of the message: the path and "not written"
    // are fixed, the reason that follows is left open.
    QVERIFY(id3v2::RestoreTagBytes(dir / "missing.mp3", {}).rfind(dir / "missing.mp3" + ": not written: ", 0) == 0);
}

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
