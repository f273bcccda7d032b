// Rollback records: settling puts the old bytes back only into the file
// recorded, when each sector holds the old or the new bytes; anything else
// is dropped and reported. The records file is used only when it is a
// regular file of the user's, and a running writer's records are left alone.
#include "platform/Rollback.h"

#include "TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace rb = platform::rollback;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A file of 2,000 bytes whose bytes 500 to 1,099 (across three sectors)
// the recorded write changed from 'o' to 'n'.
const std::string kBefore = std::string(500, 'a') + std::string(600, 'o') + std::string(900, 'z');
const std::string kAfter = std::string(500, 'a') + std::string(600, 'n') + std::string(900, 'z');

// Takes inode and size from the file as it is now, so it must be called while the recorded file is
// still in place and unchanged in size. The name is fixed, so the path has to end in f.mp3.
rb::TRecord RecordOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return {"f.mp3", static_cast<std::uint64_t>(st.st_ino), st.st_size, {{500, std::string(600, 'o'), std::string(600, 'n')}}};
}

// The caller closes the descriptor.
int OpenDir(const TempDir& dir) { return ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A dead writer's records: appended and left behind.
void LeaveRecords(const TempDir& dir, const std::vector<rb::TRecord>& records)
{
    WriteFile(dir / std::string(rb::FileName), "");
    std::string bytes;
    for (const auto& r : records)
        bytes += rb::Encode(r);
    // The records simply follow one another in the file. Nobody holds a lock on it afterwards, and
    // that is what makes the writer a dead one to Settle.
    WriteFile(dir / std::string(rb::FileName), bytes);
}

std::vector<std::string> SettleNow(const TempDir& dir)
{
    const int fd = OpenDir(dir);
    auto reports = rb::Settle(fd, dir.Path().string());
    ::close(fd);
    return reports;
}

} // namespace

TEST(Rollback, SettlingPutsOldBytesBackOnlyIntoTheFileRecorded)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> crash; // what the file holds after the crash
        std::string expected;                                // after settling
        const char* report;                                  // in the one report; "" for none
    };
    // The size, the inode and each sector touched must fit the record. The range covers the
    // sectors from 0, 512 and 1024; in the torn case the first two hold the new bytes and the
    // third the old ones, so all can be rolled back. The 'X' at 700 makes the second sector
    // neither old nor new, and then nothing is written back, not even to the sectors that match.
    const Case cases[] = {
        {"the new bytes are rolled back", [](const std::string& p) { WriteFile(p, kAfter); }, kBefore, "rolled back"},
        {"the old bytes stay: nothing to do", [](const std::string& p) { WriteFile(p, kBefore); }, kBefore, ""},
        {"a write torn between sectors is rolled back",
         [](const std::string& p) { WriteFile(p, kAfter.substr(0, 1024) + kBefore.substr(1024)); }, kBefore, "rolled back"},
        {"a byte changed by another program: dropped",
         [](const std::string& p) {
             std::string b = kAfter;
             b[700] = 'X';
             WriteFile(p, b);
         },
         [] {
             std::string b = kAfter;
             b[700] = 'X';
             return b;
         }(),
         "dropped"},
        {"the size changed: dropped", [](const std::string& p) { WriteFile(p, kAfter + "+"); }, kAfter + "+", "dropped"},
        {"another file in its place: dropped",
         [](const std::string& p) {
             // Both files exist side by side before the rename, so the new one is sure to have
             // another inode although its bytes and size are the expected ones.
             WriteFile(p + ".new", kAfter);
             std::filesystem::rename(p + ".new", p);
         },
         kAfter, "dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, kBefore);
        // Has to come before the crash step, which may change the size or the inode that the
        // record must hold.
        const rb::TRecord record = RecordOf(path);
        LeaveRecords(dir, {record});
        // Written in place (same inode), as the writer would.
        c.crash(path);
        const auto reports = SettleNow(dir);
        EXPECT_EQ(ReadFile(path), c.expected);
        if (*c.report) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
            EXPECT_NE(reports[0].find(path), std::string::npos) << reports[0];
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // The records file goes after every outcome, also when its record was dropped, so the same
        // report does not come up again.
        EXPECT_FALSE(std::filesystem::exists(dir / std::string(rb::FileName)));
    }
}

TEST(Rollback, RecordsCutShortAreNoRecords)
{
    // The second range ends exactly at the file size: 8872 + 128 = 9000.
    rb::TRecord a{"a.mp3", 7, 9000, {{10, "old", "new"}, {8872, std::string(128, 'v'), std::string(128, 'w')}}};
    rb::TRecord b{"b.mp3", 8, 300, {{0, "x", "y"}}};
    const std::string first = rb::Encode(a), both = first + rb::Encode(b);
    bool complete = false;
    auto back = rb::Decode(both, &complete);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(complete);
    EXPECT_EQ(back[0].Name, "a.mp3");
    EXPECT_EQ(back[0].Ranges[1].Offset, 8872);
    EXPECT_EQ(back[0].Ranges[1].New, std::string(128, 'w'));
    EXPECT_EQ(back[1].Inode, 8u);
    // A power cut while the second was appended: every cut leaves the first.
    for (std::size_t cut = first.size(); cut < both.size(); ++cut) {
        // A cut right after the first record leaves nothing half written, so the data counts as
        // complete. With even one byte of the second record it does not, though the same single
        // record comes back.
        back = rb::Decode(std::string_view(both).substr(0, cut), &complete);
        ASSERT_EQ(back.size(), 1u) << cut;
        EXPECT_EQ(complete, cut == first.size());
    }
    // A flipped byte is no record either.
    std::string damaged = both;
    // One flipped bit inside the second record; the first lies before it and must still be read.
    damaged[first.size() + 20] ^= 1;
    EXPECT_EQ(rb::Decode(damaged).size(), 1u);
}

TEST(Rollback, OnlyARegularFileOfTheUsersKeepsRecords)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& records, const TempDir& dir)> make;
        // Part of the error text expected. An empty string is found in any text, so the folder
        // case checks only for "not used".
        const char* why;
    };
    // Each case puts something unsuitable under the name of the records file. Giving a file to
    // another user needs root, and an ASSERT that fails in one of these functions leaves only that
    // function, not the test.
    const Case cases[] = {
        {"a link to a file", [](const std::string& r, const TempDir& d) { WriteFile(d / "target", "keep"); std::filesystem::create_symlink(d / "target", r); }, "symbolic link"},
        {"a dangling link", [](const std::string& r, const TempDir& d) { std::filesystem::create_symlink(d / "none", r); }, "symbolic link"},
        {"a FIFO", [](const std::string& r, const TempDir&) { ASSERT_EQ(::mkfifo(r.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const std::string& r, const TempDir&) { std::filesystem::create_directory(r); }, ""},
        {"a file with two links", [](const std::string& r, const TempDir& d) { WriteFile(d / "other", ""); std::filesystem::create_hard_link(d / "other", r); }, "2 links"},
        {"another user's file", [](const std::string& r, const TempDir&) { WriteFile(r, ""); ASSERT_EQ(::chown(r.c_str(), 4321, 4321), 0); }, "another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string records = dir / std::string(rb::FileName);
        c.make(records, dir);
        const int fd = OpenDir(dir);
        {
            // The block ends the journal before Settle runs, so settling meets the odd file itself
            // and not an open journal.
            rb::TJournal journal;
            // Open returns the reason as text; an empty string means success.
            const std::string error = journal.Open(fd, dir.Path().string());
            EXPECT_NE(error.find("not used"), std::string::npos) << error;
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
        EXPECT_TRUE(rb::Settle(fd, dir.Path().string()).empty()); // and settling never blocks on it
        ::close(fd);
        if (std::filesystem::exists(dir / "target")) {
            // Opening the journal must not have written through the link into the file it points
            // to.
            EXPECT_EQ(ReadFile(dir / "target"), "keep");
        }
        // symlink_status looks at the link itself. Following it would make the dangling link seem
        // to be missing.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(records)));
    }
}

TEST(Rollback, ARunningWritersRecordsAreLeftToIt)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    WriteFile(path, kBefore);
    const int fd = OpenDir(dir);
    {
        // The life of this object stands for the running writer: while it exists the records are
        // locked.
        rb::TJournal journal;
        ASSERT_EQ(journal.Open(fd, dir.Path().string()), "");
        // Appended before the file changes, because a record written later could not help after a
        // crash in between.
        ASSERT_EQ(journal.Append({RecordOf(path)}), "");
        WriteFile(path, kAfter);
        // Empty because the lock is held, not because there is nothing to do: the same records are
        // rolled back once the writer is gone.
        EXPECT_TRUE(rb::Settle(fd, dir.Path().string()).empty());
        EXPECT_EQ(ReadFile(path), kAfter);
        EXPECT_NE(rb::Pending(path).find("in progress"), std::string::npos);
        // The writer dies here: its lock goes, its records stay.
    }
    EXPECT_NE(rb::Pending(path).find("interrupted"), std::string::npos);
    // Pending answers for the one file asked about, not for its whole folder.
    EXPECT_EQ(rb::Pending(dir / "other.mp3"), "");
    std::vector<std::string> reported;
    rb::SetReporter([&](const std::string& text) { reported.push_back(text); });
    // Takes the path of the music file and hands its report to the reporter, where Settle returns
    // a list.
    rb::SettleFor(path);
    // Cleared because the reporter refers to the local list.
    rb::SetReporter(nullptr);
    EXPECT_EQ(ReadFile(path), kBefore);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(rb::Pending(path), "");
    // A writer that finishes removes its records.
    {
        rb::TJournal journal;
        ASSERT_EQ(journal.Open(fd, dir.Path().string()), "");
        ASSERT_EQ(journal.Append({RecordOf(path)}), "");
        // Deletes the records file. Merely ending the journal, as in the first block, leaves it
        // behind for settling.
        journal.Remove();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / std::string(rb::FileName)));
    ::close(fd);
}
