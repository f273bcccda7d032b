// The list kept between runs: any path survives the file as it is; the
// file's place under $XDG_STATE_HOME; a damaged or foreign file; writes on
// the keeper's own thread; and kill -9 at random moments while the list
// changes leaves the last list or the one before, never a broken file.
#include "session/KeptList.h"

#include "platform/Errors.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(KeptList, AnyPathSurvives)
{
    TempDir dir;
    const std::vector<std::string> entries{
        "/music/a.mp3", "relative/b.mp3", "/with\nnew line.mp3", "/with\r\ncr lf.mp3", "#not a comment.mp3",
        "/\xff\xfe not UTF-8.mp3", " leading and trailing blanks ", std::string(4000, 'x'),
    };
    const std::string path = dir / "state/Trackmill/list";
    session::WriteKeptList(path, session::KeptListBytes(entries));
    EXPECT_EQ(session::ReadKeptList(path), entries);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "state/Trackmill").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An empty list is an empty file.
    session::WriteKeptList(path, session::KeptListBytes({}));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_TRUE(session::ReadKeptList(path).empty());
}

TEST(KeptList, DamagedAndForeignFiles)
{
    TempDir dir;
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Entries;
    } cases[] = {
        {"cut short: the unterminated rest is no entry", std::string("/a.mp3\0/b.m", 11), {"/a.mp3"}},
        {"empty pieces are no entries", std::string("\0\0/a.mp3\0\0", 10), {"/a.mp3"}},
        {"a text file: no zero byte, no entry", "/a.mp3\n/b.mp3\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(dir / "list", c.Bytes);
        EXPECT_EQ(session::ReadKeptList(dir / "list"), c.Entries);
    }
    EXPECT_TRUE(session::ReadKeptList(dir / "missing").empty());
    EXPECT_THROW(session::ReadKeptList(dir.Path().string()), platform::EFOpenError); // a folder
    // A file where the folder should be: the reason, the old file kept.
    WriteFile(dir / "blocked", "x");
    EXPECT_THROW(session::WriteKeptList(dir / "blocked/list", "a"), platform::EFCreateError);
}

TEST(KeptList, ThePlaceUnderTheStateFolder)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string saved = state ? state : "";
    ::setenv("XDG_STATE_HOME", "/scratch/state", 1);
    EXPECT_EQ(session::KeptListPath(), "/scratch/state/Trackmill/list");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", "/scratch/home", 1);
    EXPECT_EQ(session::KeptListPath(), "/scratch/home/.local/state/Trackmill/list");
    if (state)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

TEST(KeptList, TheKeeperWritesTheLastListAndReportsFailures)
{
    TempDir dir;
    session::TListKeeper keeper(dir / "list");
    for (int i = 0; i < 50; ++i)
        keeper.Save({"/a" + std::to_string(i) + ".mp3", "/b.mp3"});
    keeper.Flush();
    EXPECT_EQ(session::ReadKeptList(dir / "list"), (std::vector<std::string>{"/a49.mp3", "/b.mp3"}));
    EXPECT_EQ(keeper.TakeError(), "");
    WriteFile(dir / "file", "x");
    session::TListKeeper blocked(dir / "file/list");
    blocked.Save({"/a.mp3"});
    blocked.Flush();
    EXPECT_NE(blocked.TakeError().find(dir / "file"), std::string::npos);
    EXPECT_EQ(blocked.TakeError(), "");
}

// A child writes lists 0, 1, 2, ... (list n: n + 1 entries, each naming n)
// through the keeper until it is killed; what the file holds then must be
// one whole list, the last begun or the one before.
TEST(KeptList, KillNineLeavesAWholeList)
{
    TempDir dir;
    const std::string path = dir / "list";
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string progress = dir / "progress";
        ::unlink(progress.c_str());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            session::TListKeeper keeper(path);
            for (int n = 0;; ++n) {
                std::vector<std::string> entries(static_cast<std::size_t>(n % 2000 + 1),
                                                 "/music/list " + std::to_string(n) + ".mp3");
                keeper.Save(entries);
                keeper.Flush();
                // The number of the list now on disk.
                session::WriteKeptList(progress, session::KeptListBytes({std::to_string(n)}));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 200));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::vector<std::string> kept = session::ReadKeptList(path);
        if (kept.empty())
            continue; // killed before the first list
        // Every entry of one list.
        for (const std::string& entry : kept)
            ASSERT_EQ(entry, kept.front());
        const int n = std::stoi(kept.front().substr(std::string("/music/list ").size()));
        EXPECT_EQ(kept.size(), static_cast<std::size_t>(n % 2000 + 1));
        const std::vector<std::string> done = session::ReadKeptList(progress);
        if (!done.empty()) {
            const int last = std::stoi(done.front());
            EXPECT_TRUE(n == last || n == last + 1) << n << " after " << last;
        }
        ::unlink(path.c_str());
    }
}

// Taken in pieces: the same bytes as at once; a list changed while it is
// taken is taken again from its start.
TEST(KeptList, TakenInPieces)
{
    TempDir dir;
    session::TList list;
    std::vector<std::string> entries;
    for (int i = 0; i < 25; ++i)
        entries.push_back("/music/" + std::to_string(i) + ".mp3");
    list.Replace(entries);
    session::TListKeeper keeper(dir / "list");
    keeper.Begin(list);
    EXPECT_FALSE(keeper.Continue(10));
    EXPECT_FALSE(keeper.Continue(10));
    list.Put(0, "/music/changed.mp3");
    entries[0] = "/music/changed.mp3";
    EXPECT_FALSE(keeper.Continue(10));
    EXPECT_FALSE(keeper.Continue(10));
    EXPECT_TRUE(keeper.Continue(10));
    EXPECT_FALSE(keeper.Taking());
    keeper.Flush();
    EXPECT_EQ(session::ReadKeptList(dir / "list"), entries);
    // Abandoned: nothing written.
    keeper.Begin(list);
    EXPECT_FALSE(keeper.Continue(1));
    keeper.Abandon();
    list.Replace({});
    keeper.Flush();
    EXPECT_EQ(session::ReadKeptList(dir / "list"), entries);
}
