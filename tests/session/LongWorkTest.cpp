// The long operations of the session that the window's long command drives:
// a folder load, the read of a build, a tag write to several files. Each
// reports to its job and stops where the job says, keeping what it did; the
// busy state lets one run at a time.
#include "session/FolderLoad.h"
#include "session/PlaylistRead.h"
#include "session/Session.h"

#include "AppFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// A job that records what it is shown and stops at the `stopAt`-th call of
// Step or Show (counting from 1; 0: never).
struct TRecordingJob final : session::TJob {
    int StopAt = 0;
    // Step and Show share this counter, so StopAt counts across both kinds of call.
    int Calls = 0;
    std::vector<std::string> Shown;
    bool Step(std::int64_t, std::int64_t) override { return Count(); }
    void Show(const std::string& text) override
    {
        // The text is kept before the call is counted, so the folder at which the job stops is
        // still among those shown.
        Shown.push_back(text);
        Count();
    }
    // Calls grows and is not reset, so a job that has once said stop goes on saying it. An
    // operation may ask here after Show, which returns nothing.
    bool Cancelled() const override { return StopAt > 0 && Calls >= StopAt; }
    // The result tells the caller whether to go on: with StopAt 3 the first two calls give true,
    // and the third and later ones false.
    bool Count()
    {
        ++Calls;
        return !Cancelled();
    }
};

} // namespace

TEST(SessionLongWork, FolderLoad)
{
    TempDir dir;
    // Three folders of two files and a text file each, met in name order.
    for (const char* folder : {"a", "b", "c"}) {
        std::filesystem::create_directory(dir / folder);
        for (const char* name : {"1.mp3", "2.mp3"})
            appfixtures::WriteMp3(dir / (std::string(folder) + "/" + name), 4000);
        // The text files must be passed over: the full load expects 6 entries, not 9.
        testsupport::WriteFile(dir / (std::string(folder) + "/notes.txt"), "text");
    }
    const struct Case {
        const char* Name;
        // The load makes one call for each folder: the top is 1, a is 2, b is 3 and c is 4.
        // Stopping at 3 therefore keeps the two files of a, and stopping at 4 keeps the four of a
        // and b.
        int StopAt;
        std::size_t Entries;
        bool Stopped;
    } cases[] = {
        {"a job that runs to its end", 0, 6, false},
        {"stopped at the top folder", 1, 0, true},
        {"stopped at the second folder", 3, 2, true},
        {"stopped at the last folder", 4, 4, true},
    };
    for (const Case& c : cases) {
        filescan::TFilesScan scanner;
        session::ListScannerSettings(scanner);
        scanner.setProcessMsg(false);
        TRecordingJob job;
        job.StopAt = c.StopAt;
        const session::TFolderLoad load = session::LoadFolder(scanner, dir.Path().string(), job);
        EXPECT_EQ(load.Entries.size(), c.Entries) << c.Name;
        EXPECT_EQ(load.Count, static_cast<std::int32_t>(c.Entries)) << c.Name;
        EXPECT_EQ(load.Stopped, c.Stopped) << c.Name;
        EXPECT_EQ(load.TooDeep, 0) << c.Name;
        if (c.StopAt == 0) {
            // The full run alone shows every folder, the top one first and then the others in name
            // order.
            EXPECT_EQ(job.Shown, (std::vector<std::string>{dir.Path().string(), dir / "a", dir / "b", dir / "c"}));
        }
        EXPECT_TRUE(scanner.FilesList().empty()) << c.Name << ": the list is handed over, not copied";
    }
    // A scanner with a report of its own keeps it, and gets it back after.
    filescan::TFilesScan scanner;
    session::ListScannerSettings(scanner);
    std::vector<std::string> reported;
    scanner.OnProcess = [&](filescan::TFilesScan*, const std::string& folder, std::int32_t, std::int32_t) {
        reported.push_back(folder);
    };
    TRecordingJob job;
    EXPECT_EQ(session::LoadFolder(scanner, dir / "b", job).Entries.size(), 2u);
    EXPECT_EQ(reported, std::vector<std::string>{dir / "b"});
    EXPECT_TRUE(job.Shown.empty());
    // Calling an empty std::function throws, so the test ends here if the handler was not put
    // back. The call by hand then proves that it is the same handler, as its text lands in the
    // same vector.
    ASSERT_TRUE(scanner.OnProcess);
    scanner.OnProcess(&scanner, "again", 0, 0);
    EXPECT_EQ(reported.back(), "again");
}

TEST(SessionLongWork, PlaylistRead)
{
    TempDir dir;
    appfixtures::WriteMp3(dir / "a.mp3", 4000);
    testsupport::WriteFile(dir / "noise.mp3", std::string(3000, 'x'));
    appfixtures::WriteMp3(dir / "b.mp3", 4000);
    session::TList list;
    list.Replace({dir / "a.mp3", dir / "noise.mp3", dir / "missing.mp3", dir / "b.mp3"});
    // This gives the reason for a file that could not be read. An empty text means it has none to
    // add, and the reader's own message stands: noise.mp3 exists and gets "no MPEG audio frame
    // found", while missing.mp3 gets "gone".
    const auto reason = [](const std::string& path) {
        return std::filesystem::exists(path) ? std::string() : std::string("gone");
    };
    const struct Case {
        const char* Name;
        int StopAt;
        // Done counts the files dealt with, failed ones included, so a full read gives 4 although
        // two of them failed. The job is asked before each file: stopping at call 3 leaves 2 done.
        std::int64_t Done;
        std::vector<std::string> Failures;
    } cases[] = {
        {"read to the end", 0, 4,
         {dir / "noise.mp3" + ": no MPEG audio frame found", dir / "missing.mp3" + ": gone"}},
        {"stopped before the first", 1, 0, {}},
        {"stopped before the third", 3, 2, {dir / "noise.mp3" + ": no MPEG audio frame found"}},
    };
    for (const Case& c : cases) {
        TRecordingJob job;
        job.StopAt = c.StopAt;
        const session::TPlaylistRead read = session::ReadForPlaylist(list, job, reason);
        EXPECT_EQ(read.Count, 4) << c.Name;
        EXPECT_EQ(read.Done, c.Done) << c.Name;
        EXPECT_EQ(read.Stopped(), c.Done < 4) << c.Name;
        EXPECT_EQ(read.Failures, c.Failures) << c.Name;
        // The next check dereferences Audio, so a missing one has to end the test. Even a read
        // stopped before its first file must hand over an object, with a count of 0.
        ASSERT_TRUE(read.Audio) << c.Name;
        EXPECT_EQ(read.Audio->Count(), c.Done) << c.Name;
    }
    session::TQuietJob job;
    const session::TPlaylistRead read = session::ReadForPlaylist(list, job, reason);
    // Only the valid entries are listed, in order; without the mount point
    // each path loses its first folders (the temporary folder is on a mount).
    EXPECT_EQ(session::PlaylistEntries(*read.Audio, true), (std::vector<std::string>{dir / "a.mp3", dir / "b.mp3"}));
    // Where the temporary folder lies differs between machines, so the shortened paths are checked
    // by their ending alone.
    for (const std::string& entry : session::PlaylistEntries(*read.Audio, false))
        EXPECT_TRUE(entry.ends_with(".mp3")) << entry;
}

TEST(SessionLongWork, TagWritesToSeveralFiles)
{
    const struct Case {
        const char* Name;
        int StopAt;
        // Done counts the files reached and Written those changed. In the full run the missing
        // file is reached but not written, hence 4, 3 and one failure. It is third in the list, so
        // a stop at call 3 comes before it and gives no failure.
        std::int64_t Done, Written;
        std::size_t Failures;
    } cases[] = {
        {"every file", 0, 4, 3, 1},
        {"stopped before the third", 3, 2, 2, 0},
        {"stopped before the first", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case needs fresh files and a fresh session, or the tags and steps of the case
        // before would be taken for its own.
        TempDir dir;
        std::vector<std::string> paths;
        for (const char* name : {"1.mp3", "2.mp3", "gone.mp3", "3.mp3"}) {
            paths.push_back(dir / name);
            if (std::string(name) != "gone.mp3")
                appfixtures::WriteMp3(paths.back(), appfixtures::Tag{"Old", "Artist", "", "", ""});
        }
        std::vector<std::string> before;
        // The missing file gets an empty text as its place holder, so that before[i] goes on
        // belonging to paths[i].
        for (const std::string& path : paths)
            before.push_back(std::filesystem::exists(path) ? ReadFile(path) : std::string());
        session::TSession session;
        session::TTagEdits edits;
        edits.Title = session::TFieldEdit::Set("New");
        TRecordingJob job;
        job.StopAt = c.StopAt;
        const session::TSession::TWritten written = session.WriteTags(
            paths, [&](std::size_t, const std::string&) { return session::TSession::TFileEdit{edits, {}}; }, job,
            "Write ID3 Tag (4 files)");
        EXPECT_FALSE(written.Refused) << c.Name;
        EXPECT_EQ(written.Done, c.Done) << c.Name;
        EXPECT_EQ(written.Written, c.Written) << c.Name;
        EXPECT_EQ(written.Failures.size(), c.Failures) << c.Name;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!std::filesystem::exists(paths[i]))
                continue;
            const bool reached = static_cast<std::int64_t>(i) < c.Done;
            // This checks both ways: a file before the stop must have changed, and one after it
            // must still hold the same bytes.
            EXPECT_EQ(ReadFile(paths[i]) != before[i], reached) << c.Name << ": " << paths[i];
        }
        // One step takes every written file back; none when nothing was written.
        EXPECT_EQ(session.History.UndoCaption(), c.Written > 0 ? "Write ID3 Tag (4 files)" : "") << c.Name;
        if (c.Written == 0)
            continue;
        EXPECT_EQ(session.Undo().Text(), "") << c.Name;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (std::filesystem::exists(paths[i])) {
                // Undo has to restore the whole file byte for byte, not merely the old title.
                EXPECT_EQ(ReadFile(paths[i]), before[i]) << c.Name << ": " << paths[i];
            }
        }
    }
}

TEST(SessionLongWork, OneBusyStateAtATime)
{
    session::TSession session;
    int changes = 0;
    session.Work.OnChange = [&] { ++changes; };
    EXPECT_TRUE(session.Possible(session::TSession::TNeeds::Idle));
    // Idle alone is met here: the list is still empty, and Entries asks for at least one row as
    // well.
    EXPECT_FALSE(session.Possible(session::TSession::TNeeds::Entries));
    session.Insert(-1, {"a.mp3"}, "Add");
    EXPECT_TRUE(session.Possible(session::TSession::TNeeds::Entries));
    EXPECT_TRUE(session.CanUndo());
    {
        // The busy state lasts as long as this object does, which is why the block has braces of
        // its own.
        session::TBusy::TWork work(session.Work);
        EXPECT_TRUE(work);
        EXPECT_TRUE(session.Busy());
        // The refused object tests as false, and its end must not clear the state that the first
        // one holds.
        session::TBusy::TWork second(session.Work);
        EXPECT_FALSE(second) << "nothing runs inside another";
        for (auto needs : {session::TSession::TNeeds::Idle, session::TSession::TNeeds::Entries})
            EXPECT_FALSE(session.Possible(needs));
        // The step of the insert still exists; the busy state is what holds it back, and it can be
        // undone again after the block.
        EXPECT_FALSE(session.CanUndo());
        EXPECT_FALSE(session.CanRedo());
    }
    EXPECT_FALSE(session.Busy());
    EXPECT_TRUE(session.CanUndo());
    // One change for the start of the work and one for its end. The refused second work reports
    // neither.
    EXPECT_EQ(changes, 2);
}
