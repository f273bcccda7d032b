// TFilesScan over a small real tree built here.
#include "filescan/FilesScn.h"

#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/Mounts.h"
#include "platform/Pump.h"
#include "DeepTree.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using filescan::TFilesScan;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs TFilesScan over small real folder trees and compares its list, totals, events and pump
// calls with literal values. The Tree fixture builds the files and installs a counting pump hook;
// a test configures a scanner through Setup, usually attaches a Recorder, calls Execute and then
// reads the scanner and the recorder. Drives extends Tree with hooks that replace the drive and
// mount lists, so whole-drive scans stay inside the temporary folder. Hooks outlive a scanner, so
// whoever sets one has to hand back the earlier one. The last two tests call the mount
// classification and the drive listing directly, without a scanner.
struct Process {
    std::string Dir;
    std::int32_t Count, Size;
    bool operator==(const Process&) const = default;
};
// Found by the test library through the argument's namespace, so a failed comparison prints the
// folder and totals instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Process& p)
{
    return os << "{" << p.Dir << ", " << p.Count << ", " << p.Size << "}";
}

// Records the events of one scanner.
struct Recorder {
    std::vector<Process> Processed;
    std::vector<std::vector<std::string>> Ended;
    std::vector<std::int32_t> EndCounts, EndSizes;
    // The handlers keep a pointer to this recorder and a reference to the scanner, so both have to
    // exist whenever the scanner runs. A test may replace one handler afterwards and keep the
    // other.
    void Attach(TFilesScan& scan)
    {
        scan.OnProcess = [this](TFilesScan*, const std::string& dir, std::int32_t n, std::int32_t size) {
            Processed.push_back({dir, n, size});
        };
        scan.OnEndProcess = [this, &scan](TFilesScan* sender, const std::vector<std::string>& list, std::int32_t n, std::int32_t size) {
            EXPECT_EQ(sender, &scan);
            EXPECT_EQ(&list, &scan.FilesList()); // the component's own list
            // Copied, because the argument is the scanner's own list and the next Execute starts
            // it afresh.
            Ended.push_back(list);
            EndCounts.push_back(n);
            EndSizes.push_back(size);
        };
    }
};

// The tree every scan test walks:
//   Music/ .hidden.mp3 .trackmill-rollback (never listed) A.MP3 album.mp3/x.mp3 b.mp3 c.txt fifo.mp3 (FIFO)
//          locked/z.mp3 sub/{link-to-other -> ../../Other, loop -> .., y.Mp3}
//   Other/o.mp3
class Tree : public ::testing::Test {
protected:
    // The file sizes differ from one another, so a wrong total hints at which file was missed or
    // counted twice. The seven files that the default scan should find add up to 50 bytes.
    void SetUp() override
    {
        Root = Dir.Path().string();
        Music = Root + "/Music";
        WriteFile(Music + "/.hidden.mp3", std::string(5, 'h'));
        WriteFile(Music + "/.trackmill-rollback", std::string(9, 'r')); // the program's own records
        WriteFile(Music + "/A.MP3", std::string(20, 'a'));
        WriteFile(Music + "/album.mp3/x.mp3", std::string(7, 'x'));
        WriteFile(Music + "/b.mp3", std::string(10, 'b'));
        WriteFile(Music + "/c.txt", std::string(100, 'c'));
        WriteFile(Music + "/locked/z.mp3", std::string(4, 'z'));
        WriteFile(Music + "/sub/y.Mp3", std::string(3, 'y'));
        WriteFile(Root + "/Other/o.mp3", std::string(1, 'o'));
        // Its name matches *.mp3 although it is no regular file, so leaving it out has to come
        // from the attributes and not from the mask.
        ASSERT_EQ(mkfifo((Music + "/fifo.mp3").c_str(), 0644), 0);
        // Link targets are resolved from the folder holding the link: from Music/sub, ../../Other
        // is Root/Other, and .. is Music itself, an ancestor that would make a walk without a loop
        // check endless.
        fs::create_directory_symlink("../../Other", Music + "/sub/link-to-other");
        fs::create_directory_symlink("..", Music + "/sub/loop");
        // Readable by an unprivileged user too (see UnreadableFolder).
        fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                        | fs::perms::others_read | fs::perms::others_exec);
        // The hook captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        PreviousPump = platform::SetPumpHook([this] { ++Pumps; });
    }
    void TearDown() override { platform::SetPumpHook(PreviousPump); }

    // Sets just the folder, mask and scan kind. Attributes, recursion, list building and pumping
    // keep the scanner's defaults, and tests that do not set them depend on those defaults.
    static void Setup(TFilesScan& scan, std::string_view dir, std::string_view mask = "*.mp3")
    {
        scan.setScanDir(dir);
        scan.setFileMask(mask);
        scan.setScanOptions(filescan::soSpecifiedDir);
    }
    // Puts Root in front of each relative path and keeps the given order, since the comparisons
    // with FilesList check order as well as content.
    std::vector<std::string> Paths(std::initializer_list<const char*> rel) const
    {
        std::vector<std::string> out;
        for (const char* r : rel)
            out.push_back(Root + "/" + r);
        return out;
    }

    TempDir Dir;
    std::string Root, Music;
    int Pumps = 0;
    std::function<void()> PreviousPump;
};

// Runs with the scanner's default options. The first row of OptionsOfTheWalk sets the same
// behaviour explicitly and expects the same totals and pump count.
TEST_F(Tree, WalkOrderTotalsAndEvents)
{
    TFilesScan scan;
    Setup(scan, Music);
    Recorder rec;
    rec.Attach(scan);
    scan.Execute();

    // Sorted by name without regard to case; subtrees where they were met;
    // hidden files are files; the folder "album.mp3" and the FIFO lack the
    // archive bit; the link to Other is followed, the loop is not entered.
    const auto expected = Paths({"Music/.hidden.mp3", "Music/A.MP3", "Music/album.mp3/x.mp3", "Music/b.mp3",
                                 "Music/locked/z.mp3", "Music/sub/link-to-other/o.mp3", "Music/sub/y.Mp3"});
    EXPECT_EQ(scan.FilesList(), expected);
    EXPECT_EQ(scan.FilesCount(), 7);
    EXPECT_EQ(scan.FilesSize(), 5 + 20 + 7 + 10 + 4 + 1 + 3);
    // Each folder before its entries, with the totals reached before it.
    const std::vector<Process> processed = {
        {Music, 0, 0},
        {Music + "/album.mp3", 2, 25},
        {Music + "/locked", 4, 42},
        {Music + "/sub", 5, 46},
        {Music + "/sub/link-to-other", 5, 46},
    };
    // Trace of the totals: 5 + 20 = 25 before album.mp3; its 7 and b.mp3's 10 make 42 before
    // locked; z.mp3's 4 makes 46 before sub. The link sorts ahead of y.Mp3, so it still sees 46.
    // The loop link has no event.
    EXPECT_EQ(rec.Processed, processed);
    ASSERT_EQ(rec.Ended.size(), 1u);
    EXPECT_EQ(rec.Ended[0], expected);
    EXPECT_EQ(rec.EndCounts[0], 7);
    EXPECT_EQ(rec.EndSizes[0], 50);
    // One pump per entry, "." and ".." included: 8+2, 1+2, 1+2, 3+2, 1+2.
    EXPECT_EQ(Pumps, 24);
}

// Each row runs on a new scanner, so no option carries over. Pump counts follow the entries met,
// not the matches: Music alone gives 8 + 2 = 10, where the 8 leaves out .trackmill-rollback, the
// ninth name in that folder.
TEST_F(Tree, OptionsOfTheWalk)
{
    // Count and Size stand apart from List because the totals are kept even when BuildList is off.
    struct Case {
        const char* Name;
        std::string ScanDir;
        std::string Mask;
        filescan::TFileAttributes Attributes;
        bool Recursive, BuildList, ProcessMsg;
        std::vector<std::string> List;
        std::int32_t Count, Size;
        int Pumps;
    };
    const auto all = Paths({"Music/.hidden.mp3", "Music/A.MP3", "Music/album.mp3/x.mp3", "Music/b.mp3",
                            "Music/locked/z.mp3", "Music/sub/link-to-other/o.mp3", "Music/sub/y.Mp3"});
    // Attributes of 0 filter nothing; otherwise an entry needs the given bit. With 0 the folder
    // album.mp3 and the FIFO raise the count from 7 to 9, but the size stays 50 because neither
    // adds bytes. The two-mask row adds c.txt: 5 + 20 + 10 + 100 = 135. In sub, three entries plus
    // "." and ".." give 5 pumps. A missing folder gives no pump, yet still its event.
    const Case cases[] = {
        {"trailing separator gives the same entries", Music + "/", "*.mp3", platform::faArchive, true, true, true, all, 7, 50, 24},
        {"not recursive: the top folder only", Music, "*.mp3", platform::faArchive, false, true, true,
         Paths({"Music/.hidden.mp3", "Music/A.MP3", "Music/b.mp3"}), 3, 35, 10},
        {"no list, same totals", Music, "*.mp3", platform::faArchive, true, false, true, {}, 7, 50, 24},
        {"no pumping", Music, "*.mp3", platform::faArchive, true, true, false, all, 7, 50, 0},
        {"two masks", Music, "*.txt, *.MP3", platform::faArchive, false, true, true,
         Paths({"Music/.hidden.mp3", "Music/A.MP3", "Music/b.mp3", "Music/c.txt"}), 4, 135, 10},
        {"no attributes: the folder and the FIFO too", Music, "*.mp3", 0, true, true, true,
         Paths({"Music/.hidden.mp3", "Music/A.MP3", "Music/album.mp3", "Music/album.mp3/x.mp3", "Music/b.mp3",
                "Music/fifo.mp3", "Music/locked/z.mp3", "Music/sub/link-to-other/o.mp3", "Music/sub/y.Mp3"}),
         9, 50, 24},
        {"hidden ones only", Music, "*", platform::faHidden, false, true, true, Paths({"Music/.hidden.mp3"}), 1, 5, 10},
        {"folders only, links to folders included", Music + "/sub", "*", platform::faDirectory, false, true, true,
         Paths({"Music/sub/link-to-other", "Music/sub/loop"}), 2, 0, 5},
        {"the system bit is what is neither file nor folder", Music, "*", platform::faSysFile, false, true, true,
         Paths({"Music/fifo.mp3"}), 1, 0, 10},
        {"no volume labels here", Music, "*", platform::faVolumeID, true, true, true, {}, 0, 0, 24},
        {"empty mask: nothing, the walk still runs", Music, "", platform::faArchive, true, true, true, {}, 0, 0, 24},
        {"a folder that does not exist", Root + "/none", "*", 0, true, true, true, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFilesScan scan;
        Setup(scan, c.ScanDir, c.Mask);
        scan.setAttributes(c.Attributes);
        scan.setRecursive(c.Recursive);
        scan.setBuildList(c.BuildList);
        scan.setProcessMsg(c.ProcessMsg);
        // The counter belongs to the fixture, which lives through the whole table, so it has to
        // start at zero for each row.
        Pumps = 0;
        Recorder rec;
        rec.Attach(scan);
        scan.Execute();
        std::vector<std::string> list = scan.FilesList();
        for (std::string& p : list) // one separator, however the folder was given
            EXPECT_EQ(p.find("//"), std::string::npos) << p;
        EXPECT_EQ(list, c.List);
        EXPECT_EQ(scan.FilesCount(), c.Count);
        EXPECT_EQ(scan.FilesSize(), c.Size);
        EXPECT_EQ(Pumps, c.Pumps);
        // Has to be an ASSERT: calling front() on an empty vector is undefined.
        ASSERT_FALSE(rec.Processed.empty());
        // The first event carries the folder exactly as it was set, so the trailing separator row
        // expects "Music/" here although its listed paths have a single separator.
        EXPECT_EQ(rec.Processed.front(), (Process{c.ScanDir, 0, 0}));
        EXPECT_EQ(rec.Ended.size(), 1u);
    }
}

// The names are chosen so that other orderings fail. '_' lies between 'Z' and 'a' in ASCII, so
// folding to small letters would put _x.mp3 first. "a.mp3" precedes "a0.mp3" because '.' is below
// '0', and the bytes of the accented letter lie above ASCII.
TEST_F(Tree, EntriesOfAFolderInNameOrder)
{
    const std::string dir = Root + "/Order";
    for (const char* n : {"b.mp3", "_x.mp3", "B.mp3", "Z.mp3", "a.mp3", "a0.mp3", "\xc3\xa9.mp3"})
        WriteFile(dir + "/" + n, "1");
    TFilesScan scan;
    Setup(scan, dir);
    scan.Execute();
    // Letters fold to capitals ('_' comes after them), ties go by bytes.
    EXPECT_EQ(scan.FilesList(), Paths({"Order/a.mp3", "Order/a0.mp3", "Order/B.mp3", "Order/b.mp3", "Order/Z.mp3",
                                       "Order/_x.mp3", "Order/\xc3\xa9.mp3"}));
}

// The four files hold 1 + 2 + 1 + 1 = 5 bytes. Song.mp3 and song.mp3 are equal without regard to
// case but are different paths, so both have to stay in the list.
TEST_F(Tree, SortedListIgnoresCaseAndDropsOnlyEqualPaths)
{
    WriteFile(Root + "/Cases/Song.mp3", "1");
    WriteFile(Root + "/Cases/song.mp3", "22");
    WriteFile(Root + "/Cases/Zed.mp3", "1");
    WriteFile(Root + "/Cases/abc/a.mp3", "1");
    TFilesScan scan;
    Setup(scan, Root + "/Cases");
    scan.setSortedList(true);
    // Scanning again from inside the first folder's event: the inner scan
    // fills the list, the outer one adds the same paths, which are dropped.
    bool nested = false;
    // The flag is set before the inner Execute, because that scan raises this same event at once
    // and would otherwise nest without end. The inner scan's fresh start loses nothing, as the
    // outer one has found no file yet.
    scan.OnProcess = [&](TFilesScan* s, const std::string&, std::int32_t, std::int32_t) {
        if (!nested) {
            nested = true;
            s->Execute();
        }
    };
    int ends = 0;
    scan.OnEndProcess = [&](TFilesScan*, const std::vector<std::string>&, std::int32_t, std::int32_t) { ++ends; };
    scan.Execute();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(scan.FilesList(), Paths({"Cases/abc/a.mp3", "Cases/Song.mp3", "Cases/song.mp3", "Cases/Zed.mp3"}));
    // The totals count files found, not list entries: two passes over four files give 8 and 2 * 5
    // = 10 bytes, while the list holds 4 paths.
    EXPECT_EQ(scan.FilesCount(), 8); // both scans counted into the same totals
    EXPECT_EQ(scan.FilesSize(), 10);

    // Unsorted, the same nesting keeps both copies; turning sorting on sorts.
    TFilesScan plain;
    Setup(plain, Root + "/Cases");
    // The handler copied below holds a reference to this same variable, which the first scan left
    // true; without the reset no nested scan would run. The handler calls Execute on its sender,
    // so the copy nests plain and not scan.
    nested = false;
    plain.OnProcess = scan.OnProcess;
    plain.Execute();
    EXPECT_EQ(plain.FilesList().size(), 8u);
    plain.setSortedList(true);
    EXPECT_TRUE(plain.SortedList());
    EXPECT_EQ(plain.FilesList().front(), Root + "/Cases/abc/a.mp3");
    EXPECT_EQ(plain.FilesList().back(), Root + "/Cases/Zed.mp3");
}

// Results carried over from the first run would show here as 14 files and 14 paths.
TEST_F(Tree, SecondExecuteStartsAfresh)
{
    TFilesScan scan;
    Setup(scan, Music);
    scan.Execute();
    scan.Execute();
    EXPECT_EQ(scan.FilesCount(), 7);
    EXPECT_EQ(scan.FilesList().size(), 7u);
}

// The first, valid scan leaves seven files behind, so the empty list and zero totals afterwards
// prove that the failing Execute cleared them before it threw. The recorder is attached between
// the two and sees just the failing one.
TEST_F(Tree, InvalidMaskStopsBeforeAnyFolder)
{
    TFilesScan scan;
    Setup(scan, Music);
    scan.Execute();
    scan.setFileMask("*.mp3, [abc");
    Recorder rec;
    rec.Attach(scan);
    try {
        scan.Execute();
        ADD_FAILURE() << "no error";
    } catch (const platform::EMaskError& e) {
        // The message quotes the failing mask alone, without the valid one or the space before it.
        // "[abc" has four characters, so position 5 is one past its end.
        EXPECT_EQ(std::string(e.what()), "'[abc' is an invalid mask at (5)");
    }
    EXPECT_TRUE(scan.FilesList().empty());
    EXPECT_EQ(scan.FilesCount(), 0);
    EXPECT_EQ(scan.FilesSize(), 0);
    EXPECT_TRUE(rec.Processed.empty());
    EXPECT_TRUE(rec.Ended.empty());
}

// An exception from OnProcess passes out of Execute and skips the end event, unlike Stop(). The
// totals reached so far stay readable.
TEST_F(Tree, ErrorOfAHandlerEndsTheScan)
{
    TFilesScan scan;
    Setup(scan, Music);
    Recorder rec;
    rec.Attach(scan);
    // Replaces the recorder's OnProcess but leaves its OnEndProcess, which is what the check on
    // rec.Ended relies on.
    scan.OnProcess = [](TFilesScan*, const std::string& dir, std::int32_t, std::int32_t) {
        if (dir.ends_with("/locked"))
            throw platform::Exception("stop");
    };
    EXPECT_THROW(scan.Execute(), platform::Exception);
    EXPECT_TRUE(rec.Ended.empty());
    // These are .hidden.mp3, A.MP3, album.mp3/x.mp3 and b.mp3.
    EXPECT_EQ(scan.FilesCount(), 4); // what was found before the folder
}

// Stop() ends the walk in an orderly way: the end event still comes once, with the partial list
// and totals.
TEST_F(Tree, StopFromThePumpEndsTheScanWithWhatItFound)
{
    TFilesScan scan;
    Setup(scan, Music);
    Recorder rec;
    rec.Attach(scan);
    // Stop() comes from a handler the pump runs, as it entered "locked".
    platform::SetPumpHook([&] {
        // The event for locked comes before the pumps for its entries, so the stop arrives while
        // that folder is being walked and before z.mp3 is listed. The empty check guards back().
        if (!rec.Processed.empty() && rec.Processed.back().Dir.ends_with("/locked"))
            scan.Stop();
    });
    scan.Execute();
    EXPECT_TRUE(scan.Stopped());
    ASSERT_EQ(rec.Ended.size(), 1u);
    EXPECT_EQ(rec.Ended[0].size(), 4u); // what was found before the folder
    EXPECT_EQ(rec.EndCounts[0], 4);
    EXPECT_TRUE(rec.Processed.back().Dir.ends_with("/locked")); // no folder after it

    // The stopping hook has to go before the second scan, since the recorder would see locked
    // again and stop that scan too. This run also shows that Execute clears the stopped state.
    platform::SetPumpHook([this] { ++Pumps; });
    scan.Execute();
    EXPECT_FALSE(scan.Stopped());
    EXPECT_EQ(scan.FilesCount(), 7);
}

// Attributes of 0 and the mask "*" let everything through, so the empty list comes from the empty
// folder name and not from a filter.
TEST_F(Tree, EmptyScanDirGivesOneEventAndNothing)
{
    TFilesScan scan;
    Setup(scan, "");
    scan.setAttributes(0);
    scan.setFileMask("*");
    Recorder rec;
    rec.Attach(scan);
    scan.Execute();
    EXPECT_EQ(rec.Processed, (std::vector<Process>{{"", 0, 0}}));
    EXPECT_EQ(rec.Ended.size(), 1u);
    EXPECT_TRUE(scan.FilesList().empty());
}

// Sizes add up as their low 32 bits in a signed 32-bit total (sparse files,
// so nothing is written).
TEST_F(Tree, SizesCountTheirLow32Bits)
{
    const std::string dir = Root + "/Big";
    fs::create_directory(dir);
    // Extends an empty file with ftruncate, which sets its length without writing data. It returns
    // nothing because the ASSERT macros need a void function.
    auto sparse = [&](const char* name, std::uint64_t size) {
        const int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        close(fd);
    };
    sparse("a.mp3", (std::uint64_t{1} << 32) + 5);
    TFilesScan scan;
    Setup(scan, dir);
    scan.Execute();
    // 2^32 + 5 has the low 32 bits 5, so the file counts as five bytes.
    EXPECT_EQ(scan.FilesSize(), 5);
    sparse("b.mp3", 0xFFFFFFFFu);
    sparse("c.mp3", 0x7FFFFFFFu);
    scan.Execute();
    // Unsigned addition wraps: 5 + 0xFFFFFFFF gives 4, and adding 0x7FFFFFFF gives 0x80000003,
    // which reads as -2147483645 in the signed total. The second Execute starts from zero, so
    // a.mp3 counts once.
    EXPECT_EQ(scan.FilesSize(), static_cast<std::int32_t>(5u + 0xFFFFFFFFu + 0x7FFFFFFFu));
}

// A folder the scanner may not read gives its event and no entries. Root
// reads every folder, so the scan runs in a child process that gives up
// root first (as an ordinary user the child simply runs as that user).
TEST_F(Tree, UnreadableFolderGivesNoEntriesAndNoError)
{
    fs::permissions(Music + "/locked", fs::perms::none);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child makes no test assertions, because their results would stay in its own copy of the
    // process. It sends text through the pipe and leaves with _exit, which skips destructors and
    // exit handlers, so the fixture's cleanup is left to the parent.
    if (child == 0) {
        close(out[0]);
        // The group goes first: after setuid the process is no longer root and could not change
        // it. Exit code 3 means that giving up root failed, 4 that the report was not written
        // whole.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        std::string report;
        // An exception must not travel on into the test runner inside the child, so it becomes a
        // line in the report that the parent looks for.
        try {
            TFilesScan scan;
            Setup(scan, Music);
            scan.OnProcess = [&](TFilesScan*, const std::string& dir, std::int32_t, std::int32_t) {
                report += "process " + dir + "\n";
            };
            scan.Execute();
            for (const std::string& p : scan.FilesList())
                report += p + "\n";
        } catch (...) {
            report += "error\n";
        }
        const ssize_t n = write(out[1], report.data(), report.size());
        _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
    }
    // While the parent held its own write end open, read would not report the end of the data
    // after the child had gone.
    close(out[1]);
    std::string report;
    char buf[4096];
    pollfd p{out[0], POLLIN, 0};
    // Each wait is limited to 10000 ms, so a child that hangs cannot block the test run; a timeout
    // gives 0 and ends the loop.
    while (poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        report.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    // The newline belongs to the search text, so the line has to end with the folder and a longer
    // path does not match.
    EXPECT_NE(report.find("process " + Music + "/locked\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("z.mp3"), std::string::npos) << report;
    EXPECT_EQ(report.find("error"), std::string::npos) << report;
    // sub comes after locked in name order, so finding y.Mp3 shows that the walk went on past the
    // unreadable folder.
    EXPECT_NE(report.find(Music + "/sub/y.Mp3\n"), std::string::npos) << report;
}

// Folders whose path is longer than the system takes cannot be entered:
// the scan counts them instead of dropping them silently, and lists what it
// could reach.
TEST_F(Tree, FoldersTooDeepToScanAreCounted)
{
    const std::string top = Music + "/deep";
    // Declared before the tree is built, so the removal also happens when a failed ASSERT leaves
    // the test early, and it runs before the fixture's TearDown.
    struct Remove { std::string Top; ~Remove() { testsupport::RemoveTreeAt(AT_FDCWD, Top); } } remove{top};
    // The 2 passed here is the number of folders that TooDeepFolders has to report below; the
    // returned path is the one file that the scan can list.
    const std::string reached = testsupport::MakeTooDeepTree(top, 2);
    ASSERT_FALSE(reached.empty());

    TFilesScan scan;
    Setup(scan, top);
    scan.Execute();
    EXPECT_EQ(scan.TooDeepFolders(), 2);
    EXPECT_EQ(scan.FilesList(), std::vector<std::string>{reached});

    // A second scan starts counting afresh.
    Setup(scan, Root + "/Other");
    scan.Execute();
    EXPECT_EQ(scan.TooDeepFolders(), 0);
}

// Drive lists of the test's own folders stand in for the machine's.
class Drives : public Tree {
protected:
    // The base runs first because it sets Root and Music. The hooks return the members as they are
    // at the time of the call, so a test fills List and Mounts after SetUp and before Execute.
    void SetUp() override
    {
        Tree::SetUp();
        PreviousDrives = platform::SetDrivesHook([this] { return List; });
        PreviousMounts = platform::SetMountsHook([this] { return Mounts; });
    }
    // Undoes SetUp in reverse: these hooks capture this fixture as well and have to be gone before
    // it is.
    void TearDown() override
    {
        platform::SetDrivesHook(PreviousDrives);
        platform::SetMountsHook(PreviousMounts);
        Tree::TearDown();
    }
    // Takes the device number from the real folder, so the drives made here from one file system
    // share it and differ by root. st starts zeroed, so a root that does not exist, such as Cd
    // below, gets device 0.
    platform::Drive DriveAt(const std::string& root, platform::DriveType type)
    {
        struct stat st{};
        stat(root.c_str(), &st);
        return {root, "ext4", st.st_dev, type};
    }
    std::vector<platform::Drive> List;
    std::vector<platform::MountEntry> Mounts;
    std::function<std::vector<platform::Drive>()> PreviousDrives;
    std::function<std::vector<platform::MountEntry>()> PreviousMounts;
};

// Fixed, remote, RAM disk and CD drives are walked; removable, pseudo and other ones are passed
// over. No scan folder is set, as the roots come from the drive list.
TEST_F(Drives, GlobalWalksEachDriveOnceInListOrder)
{
    using T = platform::DriveType;
    WriteFile(Root + "/Usb/u.mp3", "u");
    WriteFile(Root + "/Proc/p.mp3", "p");
    WriteFile(Root + "/Ram/r.mp3", "rr");
    // Root is listed as T::Other, so it is not walked; otherwise it would reach the other folders
    // a second time. Cd is never created, and Proc gets an invented device number.
    List = {DriveAt(Music, T::Fixed), DriveAt(Music + "/sub", T::Fixed), DriveAt(Root + "/Usb", T::Removable),
            platform::Drive{Root + "/Proc", "proc", makedev(0, 999), T::Pseudo}, DriveAt(Root + "/Other", T::Remote), DriveAt(Root + "/Ram", T::RamDisk),
            DriveAt(Root + "/Cd", T::CDROM), DriveAt(Root, T::Other)};
    TFilesScan scan;
    scan.setScanOptions(filescan::soGlobal);
    scan.setFileMask("*.mp3");
    Recorder rec;
    rec.Attach(scan);
    scan.Execute();
    // Music's walk leaves out sub, a drive of its own; sub's walk leaves out
    // the link to Other for the same reason. A missing drive root still
    // gives its event.
    EXPECT_EQ(scan.FilesList(), Paths({"Music/.hidden.mp3", "Music/A.MP3", "Music/album.mp3/x.mp3", "Music/b.mp3",
                                       "Music/locked/z.mp3", "Music/sub/y.Mp3", "Other/o.mp3", "Ram/r.mp3"}));
    std::vector<std::string> dirs;
    for (const Process& p : rec.Processed)
        dirs.push_back(p.Dir);
    // Music/sub appears once, from its own entry in the drive list. Usb, Proc and Root give no
    // event, which shows that they were skipped and not merely found empty.
    EXPECT_EQ(dirs, (std::vector<std::string>{Music, Music + "/album.mp3", Music + "/locked", Music + "/sub",
                                              Root + "/Other", Root + "/Ram", Root + "/Cd"}));
}

// The scan folder is Music/sub, but the walk starts at Music, the deepest mount point above it,
// and not at "/". The seven files include o.mp3, so the link into Other is still followed although
// Other is a mount point too.
TEST_F(Drives, SpecifiedDiskWalksTheVolumeFromItsMountPoint)
{
    Mounts = {{"/", "ext4", "/dev/root", 0}, {Music, "ext4", "/dev/x", 0}, {Root + "/Other", "ext4", "/dev/y", 0}};
    TFilesScan scan;
    scan.setScanOptions(filescan::soSpecifiedDisk);
    scan.setScanDir(Music + "/sub");
    scan.setFileMask("*.mp3");
    Recorder rec;
    rec.Attach(scan);
    scan.Execute();
    ASSERT_FALSE(rec.Processed.empty());
    EXPECT_EQ(rec.Processed.front(), (Process{Music, 0, 0}));
    EXPECT_EQ(scan.FilesCount(), 7);
}

// A link into /proc is a folder entry, but the walk never enters it.
TEST_F(Drives, PseudoFileSystemsAreNeverEntered)
{
    fs::create_directory_symlink("/proc/self", Root + "/Other/proc-link");
    TFilesScan scan;
    Setup(scan, Root + "/Other", "*");
    scan.setAttributes(0);
    Recorder rec;
    rec.Attach(scan);
    scan.Execute();
    EXPECT_EQ(scan.FilesList(), Paths({"Other/o.mp3", "Other/proc-link"}));
    EXPECT_EQ(rec.Processed.size(), 1u);

    // Given as the folder itself: its event, and nothing in it.
    TFilesScan direct;
    Setup(direct, "/proc", "*");
    direct.setAttributes(0);
    Recorder rec2;
    rec2.Attach(direct);
    direct.Execute();
    EXPECT_EQ(rec2.Processed, (std::vector<Process>{{"/proc", 0, 0}}));
    EXPECT_TRUE(direct.FilesList().empty());
}

// The file system type alone does not decide: tmpfs is a RAM disk at /mnt/ram but T::Other at
// /tmp, and overlay is fixed at "/" but T::Other below /var/lib/docker.
TEST(DriveList, MountsByTheirKind)
{
    using T = platform::DriveType;
    struct Case {
        const char* MountPoint;
        const char* FsType;
        T Type;
    };
    const Case cases[] = {
        {"/proc", "proc", T::Pseudo},
        {"/sys/fs/cgroup", "cgroup2", T::Pseudo},
        {"/dev/pts", "devpts", T::Pseudo},
        {"/dev", "devtmpfs", T::Pseudo},
        {"/net/music", "nfs4", T::Remote},
        {"/net/share", "cifs", T::Remote},
        {"/home/u/remote", "fuse.sshfs", T::Remote},
        {"/media/cd", "iso9660", T::CDROM},
        {"/mnt/ram", "tmpfs", T::RamDisk},
        {"/tmp", "tmpfs", T::Other},
        {"/run/user/1000", "tmpfs", T::Other},
        {"/dev/shm", "tmpfs", T::Other},
        {"/snap/core/1", "squashfs", T::Other},
        {"/", "overlay", T::Fixed},
        {"/var/lib/docker/overlay2/x/merged", "overlay", T::Other},
        {"/gvfs", "fuse.gvfsd-fuse", T::Other},
    };
    for (const Case& c : cases) {
        // Source and device are the same in every row, so the differing results can come just from
        // the mount point and the type.
        const platform::MountEntry m{c.MountPoint, c.FsType, "none", 0};
        EXPECT_EQ(platform::ClassifyMount(m), c.Type) << c.MountPoint << " " << c.FsType;
    }
}

// Entries arrive unsorted and come back ordered by mount point. A second mount of a device already
// listed stays in the result but with a type that is not scanned, so its files are not found
// twice.
TEST(DriveList, OrderedByMountPointOneDriveADevice)
{
    auto previous = platform::SetMountsHook([] {
        return std::vector<platform::MountEntry>{
            {"/net/b", "nfs4", "s:/b", makedev(0, 52)},
            {"/proc", "proc", "proc", makedev(0, 21)},
            {"/net/a", "nfs4", "s:/a", makedev(0, 51)},
            {"/net/a-again", "nfs4", "s:/a", makedev(0, 51)}, // the same export twice
            {"/net/c", "nfs4", "s:/c", makedev(0, 53)},
            {"/net/c", "cifs", "//s/c", makedev(0, 54)},      // mounted over: the last counts
        };
    });
    const auto drives = platform::ListDrives();
    // There is no fixture here to put the hook back, so it is done by hand, ahead of the checks.
    platform::SetMountsHook(previous);
    std::vector<std::string> roots;
    // Folds the outcome into one string: the file system type for a drive that a scan would walk,
    // "no" for one it would skip. /net/c therefore shows cifs, the later of its two mounts.
    for (const auto& d : drives)
        roots.push_back(d.Root + (platform::IsScannedDriveType(d.Type) ? " " + d.FsType : " no"));
    EXPECT_EQ(roots, (std::vector<std::string>{"/net/a nfs4", "/net/a-again no", "/net/b nfs4", "/net/c cifs", "/proc no"}));
}

} // namespace
