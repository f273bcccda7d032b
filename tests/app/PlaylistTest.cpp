// The playlist commands of the main window: folder load, shuffle, totals,
// the playlist build, open and text export, the export to the player
// (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "DeepTree.h"
#include "ScratchMount.h"

#include "session/Shuffle.h"
#include "platform/Mounts.h"
#include "platform/Pump.h"

#include "widgets/FlatButton.h"

#include <QAction>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// A string list that counts its replacements, for ShuffleStrings.
struct CountingStrings {
    std::vector<std::string> Items;
    int Puts = 0;
    std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
    std::string Get(std::int32_t i) const { return Items.at(static_cast<std::size_t>(i)); }
    void Put(std::int32_t i, std::string text)
    {
        ++Puts;
        Items.at(static_cast<std::size_t>(i)) = std::move(text);
    }
};

} // namespace

class PlaylistTest : public QObject {
    Q_OBJECT
private slots:
    void folderLoad();
    void folderLoadSaysHowManyFoldersWereTooDeep();
    void shuffleMakesNPairSwaps();
    void shuffleKeepsTheSelectedRow();
    void calculateTotals();
    void calculateErrorsAndTheAnalyserKeepsTheSelection();
    void buildWithDriveLetters();
    void buildWithoutDriveLetters();
    void buildOnAnEmptyList();
    void buildLeavesOutWhatCannotBeRead();
    void buildThroughASymbolicLink();
    void failedSavesLeaveTheOldFile();
    void openPlaylist();
    void saveAsText();
    void exportToThePlayer();
};

void PlaylistTest::folderLoad()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "music/b.mp3", Tag{"B", "", "", "", "", 0, 0});
    WriteMp3(dir / "music/A.MP3", Tag{"A", "", "", "", "", 0, 0});
    WriteMp3(dir / "music/sub/c.mp3", Tag{"C", "", "", "", "", 0, 0});
    WriteFile(dir / "music/notes.txt", "x");
    WriteMp3(dir / "shown.mp3", Tag{"Shown", "Artist", "Album", "1999", "Note", 17, 0});
    w->ListBox1->Assign({dir / "shown.mp3"});
    w.ClickEntry(0);
    w->LockAlbum->setChecked(true);
    // Neither a folder nor a pipe whose name matches is listed.
    fs::create_directories(dir / "music/folder.mp3");
    QCOMPARE(mkfifo((dir / "music/pipe.mp3").c_str(), 0600), 0);

    // CountLbl shows each folder as the scan enters it.
    std::vector<QString> shown;
    auto previous = platform::SetPumpHook([&] {
        if (shown.empty() || shown.back() != w->CountLbl->text())
            shown.push_back(w->CountLbl->text());
    });
    w.Dialogs.Folders = {dir / "music"};
    w->ScanDir->trigger();
    platform::SetPumpHook(previous);
    QCOMPARE(w.Dialogs.FolderPrompts.back(), std::string("Choose a folder"));
    QCOMPARE(w->CountLbl->text(), QString("Found 3 files"));
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "music/A.MP3", dir / "music/b.mp3", dir / "music/sub/c.mp3"}));
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QVERIFY(std::find(shown.begin(), shown.end(), QString::fromStdString(dir / "music")) != shown.end());
    QVERIFY(std::find(shown.begin(), shown.end(), QString::fromStdString(dir / "music/sub")) != shown.end());
    // Nothing is selected: the panel shows no file, but a locked box keeps
    // its text; a write has no file to go to.
    for (QLineEdit* box : {w->TitleEdit, w->ArtistEdit, w->YearEdit, w->CommentEdit, w->SizeEdit, w->BitEdit,
                           w->RateEdit, w->DurationEdit})
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName() + ": " + box->text()));
    QCOMPARE(w->AlbumEdit->text(), QString("Album"));
    QCOMPARE(w->cbGenre->currentText(), QString());
    QCOMPARE(w->TagKindLbl->text(), QString());
    const std::string shownBytes = ReadFile(dir / "shown.mp3");
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(ReadFile(dir / "shown.mp3"), shownBytes);
    QCOMPARE(w.Warnings().back(), std::string("Error writing tag to file: no file is selected"));
    w->LockAlbum->setChecked(false);

    // One file: the word stays plural. A missing folder: Found 0 files.
    w.Dialogs.Folders = {dir / "music/sub", dir / "nowhere"};
    QTest::mouseClick(w->RxSpeedButton4, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Found 1 files"));
    QTest::mouseClick(w->RxSpeedButton4, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Found 0 files"));
    QCOMPARE(w->ListBox1->Count(), 0);
    QVERIFY(w.Errors().empty());
}

void PlaylistTest::folderLoadSaysHowManyFoldersWereTooDeep()
{
    TempDir dir;
    WindowHarness w;
    const std::string top = dir / "music";
    struct Remove { std::string Top; ~Remove() { testsupport::RemoveTreeAt(AT_FDCWD, Top); } } remove{top};
    const std::string reached = testsupport::MakeTooDeepTree(top, 3);
    QVERIFY(!reached.empty());
    w.Dialogs.Folders = {top, dir / "music"};
    w->ScanDir->trigger();
    QCOMPARE(w.Entries(), std::vector<std::string>{reached});
    QCOMPARE(w.Dialogs.Boxes.size(), std::size_t(1));
    QCOMPARE(w.Dialogs.Boxes[0].Caption, std::string("Warning"));
    QCOMPARE(w.Dialogs.Boxes[0].Text, std::string("3 folders were too deep to scan"));
    QCOMPARE(w->CountLbl->text(), QString("Found 1 files"));
    // Once at the end of each scan that skipped some, never otherwise.
    testsupport::RemoveTreeAt(AT_FDCWD, top);
    WriteMp3(dir / "music/a.mp3", Tag{"A", "", "", "", "", 0, 0});
    w->ScanDir->trigger();
    QCOMPARE(w.Dialogs.Boxes.size(), std::size_t(1));
    QCOMPARE(w->CountLbl->text(), QString("Found 1 files"));
}

void PlaylistTest::shuffleMakesNPairSwaps()
{
    struct Case {
        const char* Name;
        std::size_t Entries;
        std::int32_t Count;
        int Rounds;
    } cases[] = {
        {"three entries, count 0: three swaps", 3, 0, 3},
        {"count above the entries: all of them", 3, 10, 3},
        {"count 2 of 5", 5, 2, 2},
        {"negative count: no swap", 4, -1, 0},
        {"empty list", 0, 0, 0},
    };
    for (const Case& c : cases) {
        CountingStrings strings;
        for (std::size_t i = 0; i < c.Entries; ++i)
            strings.Items.push_back(std::to_string(i));
        ShuffleStrings(strings, c.Count);
        QVERIFY2(strings.Puts == 2 * c.Rounds, c.Name);
        std::vector<std::string> sorted = strings.Items;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < c.Entries; ++i)
            QVERIFY2(sorted[i] == std::to_string(i), c.Name);
        // Only the first N entries move.
        if (c.Count > 0 && static_cast<std::size_t>(c.Count) < c.Entries)
            for (std::size_t i = static_cast<std::size_t>(c.Count); i < c.Entries; ++i)
                QVERIFY2(strings.Items[i] == std::to_string(i), c.Name);
    }
}

void PlaylistTest::shuffleKeepsTheSelectedRow()
{
    WindowHarness w;
    std::vector<std::string> items;
    for (int i = 0; i < 50; ++i)
        items.push_back("entry " + std::to_string(i));
    w->ListBox1->Assign(items);
    w->ListBox1->setItemIndex(7);
    const QString title = w->TitleEdit->text();
    QTest::mouseClick(w->ShuffleBtn, Qt::LeftButton);
    QCOMPARE(w->ListBox1->ItemIndex(), 7);
    QCOMPARE(w->TitleEdit->text(), title);
    std::vector<std::string> after = w.Entries();
    std::sort(after.begin(), after.end());
    std::sort(items.begin(), items.end());
    QCOMPARE(after, items);
    w->Shuffle1->trigger();
    QCOMPARE(w->ListBox1->Count(), 50);
}

void PlaylistTest::calculateTotals()
{
    TempDir dir;
    WindowHarness w;
    QTest::mouseClick(w->CalculateBtn, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Size: 0 MB - Duration: 00:00:00"));

    // Two files of 1,048,575 bytes: 2,097,150 bytes are 1 MB.
    appfixtures::WriteMp3(dir / "a.mp3", 1048575);
    appfixtures::WriteMp3(dir / "b.mp3", 1048575);
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
    w->Calculate1->trigger();
    QCOMPARE(w->CountLbl->text(), QString("Size: 1 MB - Duration: 00:02:10"));

    // Two files of 12 h 30 min at 32 kbit/s (sparse, 180,000,000 bytes each):
    // the hours of the total go past 24; the size sum passes 2^31 - 1 only
    // in 64 bits.
    std::vector<std::string> list;
    for (const char* name : {"long1.mp3", "long2.mp3"}) {
        const std::string path = dir / name;
        WriteFile(path, appfixtures::Audio(10 * appfixtures::kFrame32, appfixtures::kHeader32, appfixtures::kFrame32));
        fs::resize_file(path, 180000000);
        list.push_back(path);
    }
    w->ListBox1->Assign(list);
    QTest::mouseClick(w->CalculateBtn, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Size: 343 MB - Duration: 25:00:00"));
    // 13 of them: 2,340,000,000 bytes, past the 32-bit limit.
    list.resize(13, list[0]);
    w->ListBox1->Assign(list);
    QTest::mouseClick(w->CalculateBtn, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Size: 2231 MB - Duration: 162:30:00"));
}

void PlaylistTest::calculateErrorsAndTheAnalyserKeepsTheSelection()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"A", "", "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{"B", "", "", "", "", 0, 0});
    fs::create_directory(dir / "folder.mp3");
    w->ListBox1->Assign({dir / "a.mp3", dir / "missing.mp3", dir / "b.mp3", dir / "folder.mp3"});
    w.ClickEntry(0);
    w->CountLbl->setText("before");
    QTest::mouseClick(w->CalculateBtn, Qt::LeftButton);
    // The files that cannot be read are named with the reason in one
    // warning; the others are totalled.
    QCOMPARE(w.Errors(), std::vector<std::string>{});
    QCOMPARE(w.Warnings(), std::vector<std::string>{"2 files could not be read:\n" + (dir / "missing.mp3") +
                                                    ": No such file or directory\n" + (dir / "folder.mp3") +
                                                    ": Is a directory\nThey are left out of the totals."});
    QCOMPARE(w->CountLbl->text(), QString("Size: 0 MB - Duration: 00:00:00"));
    w->ListBox1->Assign({dir / "missing.mp3", dir / "big.mp3"});
    appfixtures::WriteMp3(dir / "big.mp3", 2 * 1048576);
    QTest::mouseClick(w->CalculateBtn, Qt::LeftButton);
    QCOMPARE(w->CountLbl->text(), QString("Size: 2 MB - Duration: 00:02:11"));
    QCOMPARE(w.Warnings().back(), "1 file could not be read:\n" + (dir / "missing.mp3") +
                                      ": No such file or directory\nThey are left out of the totals.");
    // The program runs on, and "Write ID3 Tag" still writes to the file the
    // panel shows.
    QCOMPARE(w->Analyser->FileName(), dir / "a.mp3");
    TypeInto(w->TitleEdit, "Written");
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(ReadFile(dir / "a.mp3").substr(ReadFile(dir / "a.mp3").size() - 125, 7), std::string("Written"));
    QCOMPARE(ReadFile(dir / "b.mp3").substr(ReadFile(dir / "b.mp3").size() - 125, 2), std::string("B\0", 2));
}

void PlaylistTest::buildWithDriveLetters()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"A", "", "", "", "", 0, 0});
    WriteFile(dir / "bad.mp3", std::string(2000, 'x'));
    WriteMp3(dir / "c.mp3", Tag{"C", "", "", "", "", 0, 0});
    w->ListBox1->Assign({dir / "a.mp3", dir / "bad.mp3", dir / "c.mp3"});
    w.Dialogs.SaveFiles = {dir / "list.m3u"};
    QTest::mouseClick(w->RxSpeedButton3, Qt::LeftButton);
    const auto& request = w.Dialogs.FileRequests.back();
    QCOMPARE(request.Filter, std::string("M3U Playlist (*.m3u)|*.m3u"));
    QCOMPARE(request.DefaultExt, std::string("m3u"));
    QCOMPARE(ReadFile(dir / "list.m3u"), (dir / "a.mp3") + "\r\n" + (dir / "c.mp3") + "\r\n");
    QCOMPARE(w->ListBox1->Count(), 3);
    QVERIFY(w->ExportList->isEnabled());
    QCOMPARE(w->LastPlaylist, dir / "list.m3u");
    QCOMPARE(w->AudioList->Count(), 3);

    // A cancelled dialog changes nothing.
    w.Dialogs.SaveFiles = {""};
    w->Build1->trigger();
    QCOMPARE(w->AudioList->Count(), 3);
}

void PlaylistTest::buildWithoutDriveLetters()
{
    TempDir dir;
    WindowHarness w;
    // The mount point of the folder is what "the drive" becomes: pretend the
    // temporary folder is a mounted file system.
    const std::string mount = dir.Path().string();
    auto previous = platform::SetMountsHook([mount] {
        return std::vector<platform::MountEntry>{{"/", "ext4", "/dev/sda1", 0}, {mount, "vfat", "/dev/sdb1", 0}};
    });
    WriteMp3(dir / "Music/a.mp3", Tag{"A", "", "", "", "", 0, 0});
    WriteFile(dir / "Music/bad.mp3", std::string(2000, 'x'));
    w->ListBox1->Assign({dir / "Music/a.mp3", dir / "Music/bad.mp3"});
    w->ckDrive->setChecked(false);
    w.Dialogs.SaveFiles = {dir / "list.m3u"};
    QTest::mouseClick(w->RxSpeedButton3, Qt::LeftButton);
    platform::SetMountsHook(previous);
    // The valid entries without the mount point in the file, byte for byte;
    // the list keeps its paths, which still name the files.
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "Music/a.mp3", dir / "Music/bad.mp3"}));
    QCOMPARE(ReadFile(dir / "list.m3u"), std::string("/Music/a.mp3\r\n"));
    QCOMPARE(w.Warnings().size(), std::size_t(1));
    QVERIFY(!w->ExportList->isEnabled());
    QCOMPARE(w->LastPlaylist, dir / "list.m3u");

    // On the root file system a path is unchanged (whatever file system the
    // temporary folder really is on).
    previous = platform::SetMountsHook([] { return std::vector<platform::MountEntry>{{"/", "ext4", "/dev/sda1", 0}}; });
    w->ListBox1->Assign({dir / "Music/a.mp3"});
    w.Dialogs.SaveFiles = {dir / "root.m3u"};
    w->Build1->trigger();
    platform::SetMountsHook(previous);
    QCOMPARE(ReadFile(dir / "root.m3u"), (dir / "Music/a.mp3") + "\r\n");

    // A target that cannot be created: "Cannot create file" with the reason,
    // the list as it was.
    w.Dialogs.SaveFiles = {dir / "no/such/folder.m3u"};
    w->Build1->trigger();
    QCOMPARE(w.Errors().back(), "Cannot create file " + (dir / "no/such/folder.m3u") + ": Path not found");
    QCOMPARE(w->ListBox1->Count(), 1);
}

void PlaylistTest::buildOnAnEmptyList()
{
    TempDir dir;
    WindowHarness w;
    w->ckDrive->setChecked(false);
    w.Dialogs.SaveFiles = {dir / "none.m3u", dir / "with.m3u"};
    w->Build1->trigger();
    QVERIFY(!fs::exists(dir / "none.m3u"));
    QVERIFY(!w->ExportList->isEnabled());
    // With drive letters neither: no playlist was built, so there is none
    // to hand to the player.
    w->ckDrive->setChecked(true);
    w->Build1->trigger();
    QVERIFY(!fs::exists(dir / "with.m3u"));
    QVERIFY(!w->ExportList->isEnabled());
    QVERIFY(w.Errors().empty());
}

void PlaylistTest::buildLeavesOutWhatCannotBeRead()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"A", "", "", "", "", 0, 0});
    WriteFile(dir / "bad.mp3", std::string(2000, 'x'));
    fs::create_directory(dir / "folder.mp3");
    const std::string leftOut = (dir / "bad.mp3") + ": no MPEG audio frame found\n" + (dir / "missing.mp3") +
                                ": No such file or directory\n" + (dir / "folder.mp3") + ": Is a directory\n";
    const std::vector<std::string> invalid = {dir / "bad.mp3", dir / "missing.mp3", dir / "folder.mp3"};
    std::vector<std::string> mixed = invalid;
    mixed.insert(mixed.begin() + 1, dir / "a.mp3");
    struct Case {
        const char* Name;
        bool Drive;
        std::vector<std::string> List;
        const char* Written; // nullptr: no file
        std::string Warning;
    } cases[] = {
        {"with drive letters, one valid", true, mixed, "a", "3 files could not be read:\n" + leftOut +
                                                               "They are left out of the playlist."},
        {"without, one valid", false, mixed, "a", "3 files could not be read:\n" + leftOut +
                                                      "They are left out of the playlist."},
        {"with drive letters, none valid", true, invalid, nullptr,
         "3 files could not be read:\n" + leftOut + "No playlist was written."},
        {"without, none valid", false, invalid, nullptr,
         "3 files could not be read:\n" + leftOut + "No playlist was written."},
    };
    // One file system: the paths without drive letters are the full paths.
    auto previous = platform::SetMountsHook([] { return std::vector<platform::MountEntry>{{"/", "ext4", "/dev/sda1", 0}}; });
    struct Restore {
        std::function<std::vector<platform::MountEntry>()> Previous;
        ~Restore() { platform::SetMountsHook(std::move(Previous)); }
    } restore{std::move(previous)};
    for (const Case& c : cases) {
        const std::string playlist = dir / (std::string(c.Name) + ".m3u");
        w.Dialogs.Boxes.clear();
        w->ckDrive->setChecked(c.Drive);
        w->ListBox1->Assign(c.List);
        w.Dialogs.SaveFiles = {playlist};
        w->Build1->trigger();
        QVERIFY2(w.Entries() == c.List, c.Name);
        QVERIFY2(w.Warnings() == std::vector<std::string>{c.Warning}, c.Name);
        QVERIFY2(w.Errors().empty(), c.Name);
        if (c.Written)
            QVERIFY2(ReadFile(playlist) == (dir / "a.mp3") + "\r\n", c.Name);
        else
            QVERIFY2(!fs::exists(playlist), c.Name);
    }
}

void PlaylistTest::buildThroughASymbolicLink()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"A", "", "", "", "", 0, 0});
    WriteFile(dir / "lists/real.m3u", "old\r\n");
    fs::create_symlink("lists/real.m3u", dir / "link.m3u");
    w->ListBox1->Assign({dir / "a.mp3"});
    w.Dialogs.SaveFiles = {dir / "link.m3u"};
    w->Build1->trigger();
    QVERIFY(fs::is_symlink(dir / "link.m3u"));
    QCOMPARE(ReadFile(dir / "lists/real.m3u"), (dir / "a.mp3") + "\r\n");
    QVERIFY(w->ExportList->isEnabled());
    QCOMPARE(w->LastPlaylist, dir / "link.m3u");
}

// On a full disk and a read-only mount the test sets up: each save fails
// with the file and the reason in the error box, the old playlist stays
// byte for byte, and no new file is left beside it.
void PlaylistTest::failedSavesLeaveTheOldFile()
{
    TempDir dir;
    fs::create_directory(dir / "disk");
    testsupport::ScratchMount disk(dir / "disk", 64 * 1024);
    if (!disk.Mounted())
        QSKIP(disk.WhyNot().c_str());
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"A", "Artist", "", "", "", 0, 0});
    // 1000 entries of 300 bytes: more than the old playlist and the free
    // space together, so a save that emptied the old file first would
    // leave part of the new one.
    const std::string far = dir / (std::string(250, 'f') + "/b.mp3");
    WriteMp3(far, Tag{"B", "Artist", "", "", "", 0, 0});
    const std::vector<std::string> entries(1000, far);
    const std::string list = dir / "disk/list.m3u", text = dir / "disk/list.txt";
    std::string old;
    for (int i = 0; i < 400; ++i)
        old += "/music/folder/track " + std::to_string(i) + ".mp3\r\n";
    WriteFile(list, old);
    WriteFile(text, "Artist - Old\r\n");
    // Fill the disk, then free 8 KiB: a save starts writing, then the disk is full.
    {
        std::FILE* filler = std::fopen((dir / "disk/filler").c_str(), "wb");
        QVERIFY(filler);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        fs::resize_file(dir / "disk/filler", fs::file_size(dir / "disk/filler") / 4096 * 4096 - 8192);
    }
    const std::vector<std::string> names{"filler", "list.m3u", "list.txt"};
    auto namesOnDisk = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir / "disk"))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    };
    w->ListBox1->Assign(entries);

    struct Case {
        const char* Name;
        bool Drive;
        bool Text;
        std::string Target;
    } cases[] = {
        {"build with drive letters", true, false, list},
        {"build without drive letters", false, false, list},
        {"text export", true, true, text},
    };
    for (const Case& c : cases) {
        w->ckDrive->setChecked(c.Drive);
        w.Dialogs.SaveFiles = {c.Target};
        (c.Text ? w->Saveastext1 : w->Build1)->trigger();
        QVERIFY2(!w.Errors().empty() && w.Errors().back() == "Cannot create file " + c.Target + ": Disk full", c.Name);
        QVERIFY2(ReadFile(list) == old && ReadFile(text) == "Artist - Old\r\n", c.Name);
        QVERIFY2(namesOnDisk() == names, c.Name);
        w->ListBox1->Assign(entries); // the build without drive letters has rewritten the list
    }
    QVERIFY(!w->ExportList->isEnabled());
    QVERIFY(w->LastPlaylist.empty());

    fs::remove(dir / "disk/filler");
    QVERIFY(disk.MakeReadOnly());
    w->ckDrive->setChecked(true);
    w->ListBox1->Assign({dir / "a.mp3"});
    w.Dialogs.SaveFiles = {list};
    w->Build1->trigger();
    QCOMPARE(w.Errors().back(), "Cannot create file " + list + ": File access denied");
    QCOMPARE(ReadFile(list), old);
    QVERIFY(!w->ExportList->isEnabled());

    // The same build where it can be written enables the export.
    w.Dialogs.SaveFiles = {dir / "list.m3u"};
    w->Build1->trigger();
    QCOMPARE(ReadFile(dir / "list.m3u"), (dir / "a.mp3") + "\r\n");
    QVERIFY(w->ExportList->isEnabled());
}

void PlaylistTest::openPlaylist()
{
    TempDir dir;
    WindowHarness w;
    const std::string folder = dir / "";
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Entries;
    } cases[] = {
        {"CR LF at the end", "/x/a.mp3\r\n/x/b.mp3\r\n", {"/x/a.mp3", "/x/b.mp3"}},
        {"no break at the end", "/x/a.mp3\r\n/x/last.mp3", {"/x/a.mp3", "/x/last.mp3"}},
        {"LF and CR breaks", "/a\n/b\r/c\n", {"/a", "/b", "/c"}},
        {"a player's playlist: BOM, comments, blank lines, relative entries",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:61,A - B\r\nrel/c.mp3\r\n\r\n../up.mp3\r\n",
         {folder + "rel/c.mp3", dir.Path().parent_path().string() + "/up.mp3"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "list.m3u";
        WriteFile(path, c.Bytes);
        w->ListBox1->Assign({"old"});
        w->ListBox1->setItemIndex(0);
        w.Dialogs.OpenFiles = {path};
        w->CountLbl->setText("Found 7 files");
        w->N2->trigger();
        QVERIFY2(w.Entries() == c.Entries, c.Name);
        QVERIFY2(w->ListBox1->ItemIndex() == -1, c.Name);
        // The count box follows the list.
        QVERIFY2(w->CountLbl->text() == QString("%1 files").arg(c.Entries.size()), c.Name);
    }
    QCOMPARE(w.Dialogs.FileRequests.back().Filter, std::string("MP3 Playlists|*.m3u;*.m3u8"));
    w.Dialogs.OpenFiles = {""};
    w->N2->trigger();
    QCOMPARE(w->ListBox1->Count(), 0);
    QVERIFY(w.Errors().empty());

    // Files that are no playlist: the error box, the list unchanged.
    w->ListBox1->Assign({"kept"});
    w.Dialogs.OpenFiles = {"/dev/zero", dir / "missing.m3u"};
    w->N2->trigger();
    w->N2->trigger();
    QCOMPARE(w.Errors(), (std::vector<std::string>{"Cannot open file /dev/zero: not a regular file",
                                                   "Cannot open file " + (dir / "missing.m3u")}));
    QCOMPARE(w.Entries(), std::vector<std::string>{"kept"});
}

void PlaylistTest::saveAsText()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"Title", std::string("AB\0\0", 4), "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{std::string("Caf\xE9"), "Art", "", "", "", 0, 0});
    appfixtures::WriteMp3(dir / "untagged.mp3", 5000);
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3", dir / "untagged.mp3", dir / "missing.mp3"});
    w->Separator->setText("+");
    w.Dialogs.SaveFiles = {dir / "list.txt", dir / "again.txt"};
    w->Saveastext1->trigger();
    QCOMPARE(w.Dialogs.FileRequests.back().Filter, std::string("Text file|*.txt"));
    QCOMPARE(ReadFile(dir / "list.txt"),
             std::string("AB - Title\r\nArt - Caf\xC3\xA9\r\n - untagged.mp3\r\n - \r\n"));
    // A second export writes only the current list.
    w->ListBox1->Assign({dir / "b.mp3"});
    w->Saveastext1->trigger();
    QCOMPARE(ReadFile(dir / "again.txt"), std::string("Art - Caf\xC3\xA9\r\n"));
    // An empty list writes an empty file.
    w->ListBox1->Clear();
    w.Dialogs.SaveFiles = {dir / "empty.txt", ""};
    w->Saveastext1->trigger();
    QVERIFY(fs::exists(dir / "empty.txt"));
    QCOMPARE(ReadFile(dir / "empty.txt"), std::string());
    // Cancelled: nothing written.
    w->Saveastext1->trigger();
    QVERIFY(w.Errors().empty());
}

void PlaylistTest::exportToThePlayer()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"A", "", "", "", "", 0, 0});
    w->ListBox1->Assign({dir / "a.mp3"});
    w.Dialogs.SaveFiles = {dir / "list.m3u", dir / "text.txt", dir / "next.m3u"};
    w->Build1->trigger();
    w->Saveastext1->trigger();
    // No player found yet: the messages reach no window.
    w->ExportList->trigger();
    QVERIFY(w.Link->HandedOverFiles.empty());
    // With the player found, it receives the last built playlist, then the
    // playlist editor toggle.
    QVERIFY(w->Remote->FindWinamp());
    w.Link->ClearRecords();
    w->TitleEdit->setFocus();
    QTest::keyClick(w->TitleEdit, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(w.Link->HandedOverFiles, (std::vector<std::string>{dir / "list.m3u"}));
    QCOMPARE(w.Link->Commands(), (std::vector<TWParam>{40040}));
    // The next build's dialog still offers the playlist filter.
    w->Build1->trigger();
    QCOMPARE(w.Dialogs.FileRequests.back().Filter, std::string("M3U Playlist (*.m3u)|*.m3u"));
}

QTEST_MAIN(PlaylistTest)
#include "PlaylistTest.moc"
