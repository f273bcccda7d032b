// Renames in the session, on real files: the new names of both modes, the
// names refused, never replacing, the entries that follow, a job that
// stops the command, and undo and redo of a rename taken back in part.
#include "session/Session.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using session::TNameRule;
using session::TRenameMode;
using session::TSession;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// A set, so that the order in which the folder is read does not matter. Subfolders are not
// entered.
std::set<std::string> NamesIn(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Names from a table of path -> title, artist - title mode.
std::function<session::TNewName(const std::string&)> NamesFrom(std::map<std::string, std::string> titles)
{
    // The lambda keeps its own copy of the table, so the function can be used after the argument
    // is gone. A file that is not in the table gets an empty name and a reason. The artist is "X"
    // for the others, so the title "One" gives "X - One.mp3".
    return [titles](const std::string& path) -> session::TNewName {
        auto it = titles.find(fs::path(path).filename().string());
        if (it == titles.end())
            return {{}, "no title in its tags"};
        return {session::NewName({TRenameMode::rmArtistTitle, " - "}, it->second, "X"), {}};
    };
}

} // namespace

TEST(SessionRename, NewNamesAndRefusals)
{
    // NewName puts the parts together and adds ".mp3" without judging the result: "song.mp3" as a
    // title gives "song.mp3.mp3", and "a/b" keeps its slash. Whether such a name may be used is
    // for Refusal to say, which is why each row has both answers.
    struct Case {
        const char* Name;
        TNameRule Rule;
        const char* Title;
        const char* Artist;
        const char* Expected;
        const char* Refused; // beginning of the reason, "" for none
    } cases[] = {
        {"artist and title", {TRenameMode::rmArtistTitle, " - "}, "T", "A", "A - T.mp3", ""},
        {"title only", {TRenameMode::rmTitle, " - "}, "T", "A", "T.mp3", ""},
        {"untagged: the file name as title", {TRenameMode::rmTitle, " - "}, "song.mp3", "", "song.mp3.mp3", ""},
        {"empty artist keeps the separator", {TRenameMode::rmArtistTitle, " - "}, "song.mp3", "", " - song.mp3.mp3", ""},
        {"empty separator", {TRenameMode::rmArtistTitle, ""}, "T", "A", "AT.mp3", ""},
        {"a slash", {TRenameMode::rmTitle, ""}, "a/b", "", "a/b.mp3", "the new name \"a/b.mp3\" contains \"/\""},
        {"hidden", {TRenameMode::rmTitle, ""}, ".x", "", ".x.mp3", "the new name \".x.mp3\" begins with \".\""},
        {"dot dot", {TRenameMode::rmArtistTitle, ""}, ".", ".", "...mp3", "the new name \"...mp3\" begins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = session::NewName(c.Rule, c.Title, c.Artist);
        EXPECT_EQ(name, c.Expected);
        // rfind from position 0 tests whether the reason begins with the expected text. An empty
        // expectation matches any reason, so names that should pass need the exact check that
        // follows.
        EXPECT_EQ(session::Refusal(name).rfind(c.Refused, 0), 0u) << session::Refusal(name);
        if (!*c.Refused) {
            EXPECT_EQ(session::Refusal(name), "");
        }
    }
    // The length has to be given: built from the literal alone, the string would end at the zero
    // byte. The 7 bytes are "a", the zero, "b" and ".mp3".
    EXPECT_EQ(session::Refusal(std::string("a\0b.mp3", 7)), "the new name contains a zero byte");
    EXPECT_EQ(session::FolderOf("/music/a.mp3"), "/music");
    // For a file in the root folder the slash itself is the folder and is kept; a name without a
    // slash has no folder.
    EXPECT_EQ(session::FolderOf("/a.mp3"), "/");
    EXPECT_EQ(session::FolderOf("a.mp3"), "");
}

TEST(SessionRename, MovesFollowAndReport)
{
    TempDir dir;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "X - Taken.mp3"})
        WriteFile(dir / name, std::string("bytes of ") + name);
    TSession s;
    std::vector<std::pair<std::string, std::string>> moved;
    s.OnMoved = [&](const std::string& from, const std::string& to) { moved.emplace_back(from, to); };
    // 1.mp3 twice; 3.mp3 would take an existing name; 4.mp3 has no title;
    // 2.mp3 is outside the rows but its other entry is in them.
    s.List.Replace({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3", dir / "1.mp3", dir / "4.mp3", dir / "2.mp3"});
    session::TQuietJob job;
    // Row 5 is not passed in, yet it must follow 2.mp3, which is moved as row 1. The table also
    // knows X - One.mp3, the name that row 3 has once row 0 is done; it leads to the same name
    // again, so there is no further move.
    const auto result = s.RenameRows({0, 1, 2, 3, 4}, NamesFrom({{"1.mp3", "One"}, {"2.mp3", "Two"}, {"3.mp3", "Taken"}, {"X - One.mp3", "One"}}),
                                     job, "Rename All", true);
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"X - One.mp3", "X - Two.mp3", "3.mp3", "4.mp3", "X - Taken.mp3"}));
    EXPECT_EQ(ReadFile(dir / "X - One.mp3"), "bytes of 1.mp3");
    EXPECT_EQ(ReadFile(dir / "X - Taken.mp3"), "bytes of X - Taken.mp3");
    EXPECT_EQ(s.List.Items(), (std::vector<std::string>{dir / "X - One.mp3", dir / "X - Two.mp3", dir / "3.mp3",
                                                        dir / "X - One.mp3", dir / "4.mp3", dir / "X - Two.mp3"}));
    // The failures come in the order of the rows, each with the full path of the file that stayed.
    EXPECT_EQ(result.Failures, (std::vector<std::string>{dir / "3.mp3" + ": a file named \"X - Taken.mp3\" exists",
                                                         dir / "4.mp3" + ": no title in its tags"}));
    EXPECT_EQ(result.Moved, 2);
    // OnMoved is called once for each file moved, not for each entry, although four entries
    // changed.
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(s.History.UndoCaption(), "Rename All (2 files)");

    // Undo in part: a file appeared at 2.mp3; X - Two.mp3 stays as it is.
    WriteFile(dir / "2.mp3", "meanwhile");
    // Emptied so that the check after the undo sees only the moves taken back.
    moved.clear();
    const session::TOutcome back = s.Undo();
    EXPECT_EQ(back.Text(), "This file was not renamed back:\n" + dir / "X - Two.mp3" + ": a file named \"2.mp3\" exists");
    EXPECT_EQ(ReadFile(dir / "1.mp3"), "bytes of 1.mp3");
    EXPECT_EQ(ReadFile(dir / "2.mp3"), "meanwhile");
    // The move that could not be taken back is not announced, and the entry for X - Two.mp3 keeps
    // its name in the list.
    EXPECT_EQ(moved, (std::vector<std::pair<std::string, std::string>>{{dir / "X - One.mp3", dir / "1.mp3"}}));
    EXPECT_EQ(s.List.Items()[0], dir / "1.mp3");
    EXPECT_EQ(s.List.Items()[1], dir / "X - Two.mp3");
    // Redo redoes only what was undone.
    const session::TOutcome again = s.Redo();
    EXPECT_TRUE(again.Failures.empty());
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"X - One.mp3", "X - Two.mp3", "2.mp3", "3.mp3", "4.mp3", "X - Taken.mp3"}));
    EXPECT_EQ(s.List.Items()[3], dir / "X - One.mp3");
}

TEST(SessionRename, AStoppedJobKeepsWhatItDid)
{
    TempDir dir;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        WriteFile(dir / name, name);
    // A job that ends the command through the result of Step alone, with Cancelled answering false
    // throughout. With Last = 2, Step(1) returns true and Step(2) returns false, so the third file
    // is not reached.
    struct TStopAfter final : session::TJob {
        std::int64_t Last;
        explicit TStopAfter(std::int64_t last) : Last(last) {}
        bool Step(std::int64_t done, std::int64_t) override { return done < Last; }
        void Show(const std::string&) override {}
        bool Cancelled() const override { return false; }
    } job(2);
    TSession s;
    s.List.Replace({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3"});
    const auto result = s.RenameRows({0, 1, 2}, NamesFrom({{"1.mp3", "A"}, {"2.mp3", "B"}, {"3.mp3", "C"}}), job, "Rename All", true);
    EXPECT_EQ(result.Done, 2);
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"X - A.mp3", "X - B.mp3", "3.mp3"}));
    // The files moved before the stop still make one undo step, and undoing it brings back all
    // three names.
    EXPECT_EQ(s.History.UndoCaption(), "Rename All (2 files)");
    s.Undo();
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"1.mp3", "2.mp3", "3.mp3"}));
}
