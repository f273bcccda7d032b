// The preview and the run on real files: every conflict is marked and left
// out, the run does what the preview showed and nothing else (nothing
// replaced, nothing outside the folder), undo takes it all back, folders
// included, and a case change works where the file system answers EEXIST.
#include "session/FileValues.h"
#include "session/RenamePlan.h"
#include "session/RenameRun.h"
#include "session/Session.h"

#include "TagBytes.h"
#include "TempDir.h"
#include "platform/Rename.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using session::TPlanState;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using TValueMap = std::map<std::string, std::string, std::less<>>;

// Stands in for the tags of a file, with the values held in a map of its own. A keyword that is
// not in the map and one with an empty text both answer as having no value, so a test can state a
// missing title either way.
class TMapValues final : public session::TNameValues {
public:
    explicit TMapValues(TValueMap values) : FValues(std::move(values)) {}
    std::optional<std::string> Value(std::string_view keyword) const override
    {
        // The map's transparent comparator lets find take the string_view without building a
        // string. The end test has to come first, because `it->second` may not be read at the end;
        // the conditional covers the whole `||`.
        auto it = FValues.find(keyword);
        return it == FValues.end() || it->second.empty() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    TValueMap FValues;
};

// Values by file name, as a reader of the plan; a file not in the map
// cannot be read.
session::TReadValues MapReader(std::map<std::string, TValueMap> byName)
{
    // The map is moved into the lambda, so the reader owns its data and may outlive the argument.
    // Only the last part of the path is looked up: files of the same name in two folders would get
    // the same values.
    return [byName = std::move(byName)](const std::string& path, std::string& error)
               -> std::unique_ptr<session::TNameValues> {
        auto it = byName.find(fs::path(path).filename().string());
        // A null result with `error` set is how a reader reports a failure. The text comes back as
        // the Reason of the row, as unread.mp3 shows in the first test.
        if (it == byName.end()) {
            error = "cannot be read";
            return nullptr;
        }
        return std::make_unique<TMapValues>(it->second);
    };
}

session::TPattern Pattern(const std::string& text)
{
    auto parse = session::ParsePattern(text);
    // ASSERT needs a function returning void, so a helper with a result has to use EXPECT. A
    // pattern that does not parse fails the test with the parser's message, and the test goes on
    // with the pattern as returned.
    EXPECT_TRUE(parse) << parse.Error;
    return parse.Pattern;
}

// Every file and folder under `root` (paths relative to it; folders end in
// "/") with the bytes of each file.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    // By default the iterator does not go into folders behind symbolic links, so a link is one
    // entry here. The sorted map makes two trees comparable with == whatever order the folders are
    // read in.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        // The link test must come first: is_directory follows a link, so a link to a folder would
        // be listed as a plain folder and its target would be lost from the comparison.
        if (e.is_symlink())
            tree[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = ReadFile(e.path().string());
    }
    return tree;
}

TEST(RenamePlan, ConflictsAreMarkedAndLeftOut)
{
    TempDir dir;
    const std::string m = dir / "m";
    for (const char* name : {"keep.mp3", "taken.mp3", "twin1.mp3", "twin2.mp3", "nameless.mp3", "dots.mp3",
                             "long.mp3", "Same.mp3", "unread.mp3", "linked.mp3", "filed.mp3", "ok.mp3", "a.mp3"})
        WriteFile(m + "/" + name, name);
    WriteFile(m + "/Existing.mp3", "someone else's");
    WriteFile(m + "/plainfile", "a file, not a folder");
    fs::create_directory(dir / "elsewhere");
    // Link lies in m but leads out of it. A rename that went through it would put a file into
    // elsewhere, which the end of the test expects to be empty.
    fs::create_directory_symlink(dir / "elsewhere", m + "/Link");

    // unread.mp3 has no entry, so MapReader fails for it, while nameless.mp3 has an entry without
    // values and can be read. "Fine" and "fine" differ only in letter case and both rows are
    // expected to be renamed, so the plan does not take them for duplicates.
    const std::map<std::string, TValueMap> values = {
        {"keep.mp3", {{"TITLE", "keep"}}},
        {"taken.mp3", {{"TITLE", "Existing"}}},
        {"twin1.mp3", {{"TITLE", "Twin"}}},
        {"twin2.mp3", {{"TITLE", "Twin"}}},
        {"nameless.mp3", {}},
        {"dots.mp3", {{"TITLE", ".."}}},
        {"long.mp3", {{"TITLE", std::string(300, 'l')}}},
        {"Same.mp3", {{"TITLE", "Same"}}},
        {"linked.mp3", {{"TITLE", "Link/x"}}},
        {"filed.mp3", {{"TITLE", "plainfile/x"}}},
        {"ok.mp3", {{"TITLE", "Fine"}}},
        {"a.mp3", {{"TITLE", "fine"}}},
    };
    std::vector<std::string> paths;
    for (const char* name : {"keep.mp3", "taken.mp3", "twin1.mp3", "twin2.mp3", "nameless.mp3", "dots.mp3",
                             "long.mp3", "Same.mp3", "unread.mp3", "linked.mp3", "filed.mp3", "ok.mp3", "ok.mp3",
                             "a.mp3"})
        paths.push_back(m + "/" + name);
    // Titles holding "/" make folders only through this pattern's own "/":
    // "Link/x" is one name, so a second pattern checks folders.
    const auto plan = session::PlanRenames(paths, Pattern("%T%"), {}, MapReader(values));
    // One entry for each row, in the order of the paths. In the reason for long.mp3, 300 letters
    // and the 4 bytes of ".mp3" make 304 bytes against the limit of 255, and the message quotes
    // the first 40.
    struct Expect {
        const char* old;
        TPlanState state;
        std::string reason;
    } expected[] = {
        {"keep.mp3", TPlanState::psSame, ""},
        {"taken.mp3", TPlanState::psExists, "a file named \"" + m + "/Existing.mp3\" exists"},
        {"twin1.mp3", TPlanState::psDuplicate, "another file of this rename would get the name \"" + m + "/Twin.mp3\""},
        {"twin2.mp3", TPlanState::psDuplicate,
         "\"" + m + "/twin1.mp3\" would get the same name \"" + m + "/Twin.mp3\""},
        {"nameless.mp3", TPlanState::psMissing, "no title for %T%"},
        {"dots.mp3", TPlanState::psRefused, "the title \"..\" cannot be a name"},
        {"long.mp3", TPlanState::psTooLong,
         "the name \"" + std::string(40, 'l') + "...\" (304 bytes) is longer than 255 bytes"},
        {"Same.mp3", TPlanState::psSame, ""},
        {"unread.mp3", TPlanState::psRefused, "cannot be read"},
        {"linked.mp3", TPlanState::psRename, ""},
        {"filed.mp3", TPlanState::psRename, ""},
        {"ok.mp3", TPlanState::psRename, ""}, // listed twice: one row
        {"a.mp3", TPlanState::psRename, ""},
    };
    // The 14 paths give 13 rows. This is an ASSERT because the loop below indexes `expected` by
    // row and would run past its end if there were more.
    ASSERT_EQ(plan.Rows.size(), std::size(expected));
    for (std::size_t i = 0; i < plan.Rows.size(); ++i) {
        EXPECT_EQ(plan.Rows[i].Old, m + "/" + expected[i].old);
        EXPECT_EQ(plan.Rows[i].State, expected[i].state) << expected[i].old;
        EXPECT_EQ(plan.Rows[i].Reason, expected[i].reason) << expected[i].old;
    }
    // With the default options the "/" inside a title becomes "-". The name no longer leads
    // through Link, which is why the row may go ahead.
    EXPECT_EQ(plan.Rows[9].New, m + "/Link-x.mp3");
    // The seven are taken, both twins, nameless, dots, long and unread. The psSame rows, keep and
    // Same, need no move and are not counted as left out.
    EXPECT_EQ(plan.LeftOut(), 7u);
    EXPECT_EQ(session::RowText(plan.Rows[11]), m + "/ok.mp3 -> " + m + "/Fine.mp3");
    EXPECT_EQ(session::RowText(plan.Rows[4]), m + "/nameless.mp3: no title for %T%");

    // Folders of the pattern: a link or a file on the way is refused.
    const auto folders = session::PlanRenames({m + "/linked.mp3", m + "/filed.mp3", m + "/ok.mp3"},
                                              Pattern("%A%/%T%"), {},
                                              MapReader({{"linked.mp3", {{"ARTIST", "Link"}, {"TITLE", "x"}}},
                                                         {"filed.mp3", {{"ARTIST", "plainfile"}, {"TITLE", "x"}}},
                                                         {"ok.mp3", {{"ARTIST", "New"}, {"TITLE", "x"}}}}));
    ASSERT_EQ(folders.Rows.size(), 3u);
    EXPECT_EQ(folders.Rows[0].Reason, "the folder \"" + m + "/Link\" is a symbolic link");
    EXPECT_EQ(folders.Rows[1].Reason, "\"" + m + "/plainfile\" exists and is not a folder");
    EXPECT_EQ(folders.Rows[2].State, TPlanState::psRename);
    EXPECT_EQ(folders.Rows[2].New, m + "/New/x.mp3");
    EXPECT_EQ(folders.Rows[2].Folders, 1u);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

// 300 files in two folders, 10 of them planted to conflict: the run does
// exactly what the preview shows; undo gives back the tree as it was, redo
// the renamed one.
TEST(RenamePlan, RunDoesWhatThePreviewShowsAndUndoTakesItBack)
{
    TempDir dir;
    const fs::path root = dir.Path() / "music";
    std::vector<std::string> paths;
    std::map<std::string, TValueMap> values;
    for (int i = 0; i < 300; ++i) {
        // Every seventh file has its extension in capitals, to see that it is kept. Odd numbers go
        // to a and even ones to b, so file 7 is a/f7.MP3. The number keeps the file names unique
        // across both folders, which the look-up by name in MapReader relies on.
        const std::string name = "f" + std::to_string(i) + (i % 7 == 0 ? ".MP3" : ".mp3");
        const std::string path = (root / (i % 2 ? "a" : "b") / name).string();
        WriteFile(path, "audio of " + name);
        paths.push_back(path);
        // Track and title carry the number, so files that are not planted cannot meet at one new
        // name. File 7 gets Artist 2 (7 % 5) and Album 1 (7 % 3).
        TValueMap v = {{"ARTIST", "Artist " + std::to_string(i % 5)}, {"ALBUM", "Album " + std::to_string(i % 3)},
                       {"TRACK", std::to_string(i)}, {"TITLE", "Song " + std::to_string(i)}};
        switch (i) {
        case 10: v.erase("TITLE"); break;                             // missing value
        case 20: v["ARTIST"] = ".."; break;                           // refused part
        case 30: v["TITLE"] = std::string(400, 't'); break;           // too long
        // Both numbers are even, so both files lie in b, and both end in ".mp3". With the same
        // four values they meet at b/Artist 0/Album 0/001 Twin.mp3; an odd number would have gone
        // to a without a conflict.
        case 40: case 44: v["TITLE"] = "Twin"; v["TRACK"] = "1"; v["ARTIST"] = "Artist 0"; v["ALBUM"] = "Album 0"; break;
        // The path must be exactly the new name of f50.mp3: 50 % 5 = 0 and 50 % 3 = 2 choose the
        // folders, and the pattern pads track 50 with zeros to three digits, 050.
        case 50: WriteFile((root / "b/Artist 0/Album 2/050 Song 50.mp3").string(), "planted"); break; // exists
        case 60: v["ARTIST"] = ".hidden"; break;                      // refused: hidden folder
        case 70: v["ALBUM"] = "   "; break;                           // blank: missing
        case 80: v.erase("ARTIST"); break;                            // missing value
        case 90: v["ALBUM"] = "."; break;                             // refused value
        default: break;
        }
        // File 70 goes in with an empty album, which TMapValues answers as no value. With 10 and
        // 80 it makes the three rows expected as psMissing.
        if (i == 70)
            v["ALBUM"] = "";
        values[name] = std::move(v);
    }
    // A folder the rename needs is there already, with a file of its own.
    WriteFile((root / "a/Artist 1/Album 1/someone.txt").string(), "kept");
    // Taken after the planted file and someone.txt are written, so that the expected tree and the
    // tree after undo must both still hold them.
    const auto before = Tree(root);

    const auto plan = session::PlanRenames(paths, Pattern("%A%/%ALB%/%TR,R,3,0% %T%"), {}, MapReader(values));
    ASSERT_EQ(plan.Rows.size(), 300u);
    // The sum of the counts below: duplicates 40 and 44, existing 50, missing 10, 70 and 80,
    // refused 20, 60 and 90, too long 30.
    EXPECT_EQ(plan.LeftOut(), 10u);
    EXPECT_EQ(plan.Count(TPlanState::psDuplicate), 2u);
    EXPECT_EQ(plan.Count(TPlanState::psExists), 1u);
    EXPECT_EQ(plan.Count(TPlanState::psMissing), 3u);
    EXPECT_EQ(plan.Count(TPlanState::psRefused), 3u);
    EXPECT_EQ(plan.Count(TPlanState::psTooLong), 1u);
    EXPECT_EQ(plan.Rows[7].New, (root / "a/Artist 2/Album 1/007 Song 7.MP3").string()) << "the extension as it was";

    // What the preview promises, as a tree.
    auto expected = before;
    // Starting from the tree before the run, each row to be renamed moves its entry to the new key
    // with the bytes unchanged. Rows left out keep their old entry, so a file moved against the
    // preview would show as a difference.
    for (const auto& row : plan.Rows) {
        if (row.State != TPlanState::psRename)
            continue;
        const std::string from = fs::relative(row.Old, root).string(), to = fs::relative(row.New, root).string();
        expected[to] = expected[from];
        expected.erase(from);
        // Climbs from the new file to the root, where the parent of a relative path is empty and
        // ends the loop. For file 7 this enters "a/Artist 2/Album 1/", "a/Artist 2/" and "a/"; a
        // folder entered before just gets the same empty text again.
        for (fs::path p = fs::path(to).parent_path(); !p.empty(); p = p.parent_path())
            expected[p.string() + "/"] = "";
    }

    auto record = session::RunPlan(plan);
    // front() is evaluated only when the check fails, and then there is at least one failure to
    // show. On success the empty vector is not touched.
    EXPECT_TRUE(record.Failures.empty()) << record.Failures.front();
    EXPECT_EQ(record.Moves.size(), 290u);
    EXPECT_EQ(Tree(root), expected);
    // The temporary folder holds music and nothing else, so a count of 1 means that no rename or
    // helper file ended up beside it.
    EXPECT_EQ(fs::directory_entry(dir.Path()).exists() ? std::distance(fs::directory_iterator(dir.Path()), {}) : 0, 1)
        << "nothing outside the folder";

    std::vector<std::string> failures;
    session::UndoRenames(record, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Tree(root), before) << "folders made are gone, the one that was there stays";

    session::RedoRenames(record, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Tree(root), expected);
    // A second undo with the same record shows that it still serves after a full undo and redo.
    session::UndoRenames(record, failures);
    EXPECT_EQ(Tree(root), before);
}

TEST(RenameRun, NeverReplacesAndKeepsFoldersThatAreNotEmpty)
{
    TempDir dir;
    const std::string m = dir / "m";
    WriteFile(m + "/a.mp3", "a");
    WriteFile(m + "/b.mp3", "b");
    const auto plan = session::PlanRenames({m + "/a.mp3", m + "/b.mp3"}, Pattern("%A%/%T%"), {},
                                           MapReader({{"a.mp3", {{"ARTIST", "X"}, {"TITLE", "A"}}},
                                                      {"b.mp3", {{"ARTIST", "Y"}, {"TITLE", "B"}}}}));
    // Both rows must be free of conflicts at this point, so that the failure below can come only
    // from the run's own check and not from the plan.
    ASSERT_EQ(plan.LeftOut(), 0u);
    // Between the preview and the run, a file takes B's new name.
    WriteFile(m + "/Y/B.mp3", "arrived meanwhile");
    auto record = session::RunPlan(plan);
    ASSERT_EQ(record.Failures.size(), 1u);
    EXPECT_EQ(record.Failures[0], m + "/b.mp3: a file named \"" + m + "/Y/B.mp3\" exists");
    EXPECT_EQ(ReadFile(m + "/Y/B.mp3"), "arrived meanwhile");
    EXPECT_EQ(ReadFile(m + "/b.mp3"), "b");
    EXPECT_EQ(ReadFile(m + "/X/A.mp3"), "a");
    // Y came into being with the file written above, not through the run, so it is not in the
    // record. Undo removes folders by this list and must leave Y alone.
    EXPECT_EQ(record.Folders, std::vector<std::string>{m + "/X"});

    // A file put into a made folder keeps it on undo.
    WriteFile(m + "/X/mine.txt", "mine");
    std::vector<std::string> failures;
    // A.mp3 goes back to its old name, but X still holds mine.txt and so has to stay, which is not
    // reported as a failure.
    session::UndoRenames(record, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ReadFile(m + "/a.mp3"), "a");
    EXPECT_EQ(ReadFile(m + "/X/mine.txt"), "mine");

    // A file at the old name blocks the undo of that file, which stays.
    fs::remove(m + "/X/mine.txt");
    // The redo puts A.mp3 back into X, so that the next undo has a move to take back and finds the
    // old name occupied.
    session::RedoRenames(record, failures);
    WriteFile(m + "/a.mp3", "new a");
    session::UndoRenames(record, failures);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], m + "/X/A.mp3: a file named \"" + m + "/a.mp3\" exists");
    EXPECT_EQ(ReadFile(m + "/X/A.mp3"), "a");
    EXPECT_EQ(ReadFile(m + "/a.mp3"), "new a");
}

bool SameLetters(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A file system that ignores letter case, as vfat does: a name that differs
// from an existing one only in case is that file, and a move onto it
// answers EEXIST.
int CaseBlindMove(const std::string& from, const std::string& to)
{
    const fs::path folder = fs::path(to).parent_path();
    // The entries are built from the same folder text as `to`, so whole paths can be compared. The
    // file being moved counts as well: for song.mp3 to Song.mp3 it finds song.mp3 itself and
    // answers EEXIST. A name that matches no entry goes on to the real move.
    for (const auto& e : fs::directory_iterator(folder))
        if (SameLetters(e.path().string(), to))
            return EEXIST;
    return platform::RenameNoReplace(from, to);
}

TEST(RenameRun, ChangeOfLetterCaseWhereTheFileSystemAnswersEexist)
{
    TempDir dir;
    const std::string m = dir / "m";
    WriteFile(m + "/song.mp3", "song");
    WriteFile(m + "/other.mp3", "other");
    const auto plan = session::PlanRenames({m + "/song.mp3", m + "/other.mp3"}, Pattern("%T%"), {},
                                           MapReader({{"song.mp3", {{"TITLE", "Song"}}},
                                                      {"other.mp3", {{"TITLE", "SONG"}}}}));
    ASSERT_EQ(plan.Rows[0].State, TPlanState::psRename);
    // CaseBlindMove refuses the direct move from song.mp3 to Song.mp3 as long as song.mp3 is in
    // the folder, so the run has to get there another way and must still refuse SONG.mp3 for the
    // second file.
    auto record = session::RunPlan(plan, {}, CaseBlindMove);
    // The second file's name is the first file under another case: on this
    // file system it exists.
    ASSERT_EQ(record.Failures.size(), 1u);
    EXPECT_EQ(record.Failures[0], m + "/other.mp3: a file named \"" + m + "/SONG.mp3\" exists");
    EXPECT_EQ(ReadFile(m + "/Song.mp3"), "song");
    EXPECT_EQ(ReadFile(m + "/other.mp3"), "other");
    // Two entries, the same as before the run: no file under an intermediate name is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m), {}), 2);

    std::vector<std::string> failures;
    // Undo gets the same move function, because going from Song.mp3 back to song.mp3 meets the
    // same EEXIST.
    session::UndoRenames(record, failures, CaseBlindMove);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ReadFile(m + "/song.mp3"), "song");
    EXPECT_EQ(std::distance(fs::directory_iterator(m), {}), 2);
}

// Killed at any moment, each file is under its old name or its new one.
TEST(RenameRun, KilledMidwayEveryFileHasItsOldOrItsNewName)
{
    for (int round = 0; round < 3; ++round) {
        TempDir dir;
        const std::string m = dir / "m";
        std::vector<std::string> paths;
        std::map<std::string, TValueMap> values;
        for (int i = 0; i < 2000; ++i) {
            const std::string name = "f" + std::to_string(i) + ".mp3";
            WriteFile(m + "/" + name, name);
            paths.push_back(m + "/" + name);
            values[name] = {{"ARTIST", "A" + std::to_string(i % 40)}, {"TITLE", "T" + std::to_string(i)}};
        }
        const auto plan = session::PlanRenames(paths, Pattern("%A%/%T%"), {}, MapReader(values));
        // The plan is made before the fork, so parent and child hold the same rows and the parent
        // can check them after the child is gone.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            session::RunPlan(plan);
            // _exit ends the child without running destructors. If the child went on through the
            // test instead, its copy of `dir` would be destroyed too, while the parent still needs
            // the files.
            _exit(0);
        }
        // Waits 2, 5 and 8 milliseconds in the three rounds, so that the kill falls at different
        // points of the run. The checks hold as well if nothing or everything has been moved by
        // then.
        usleep(2000 + 3000 * round);
        kill(child, SIGKILL);
        int status = 0;
        // The parent may look at the files only after the child has been reaped; before that a
        // move could still happen between two checks. A child that ended early stays a zombie
        // until here, so the kill above cannot hit another process.
        waitpid(child, &status, 0);
        std::size_t moved = 0;
        for (const auto& row : plan.Rows) {
            const bool atOld = fs::exists(row.Old), atNew = fs::exists(row.New);
            // Exactly one of the two names must exist: both would mean a copy or a second link,
            // neither a lost file. The content, which is the old name, then shows that it is the
            // right file and complete.
            EXPECT_TRUE(atOld != atNew) << row.Old;
            moved += atNew;
            EXPECT_EQ(ReadFile(atNew ? row.New : row.Old), fs::path(row.Old).filename().string());
        }
        EXPECT_LE(moved, plan.Rows.size());
    }
}

// The values of real files: ID3v2 first, then ID3v1 (in its character
// set, blanks dropped), and the file facts only when the pattern asks.
TEST(FileValues, TagsAsTheWindowShowsThem)
{
    TempDir dir;
    std::string v1 = tagbytes::V1("V1 Title", 17);
    // ID3v1 keeps the artist in 30 bytes from offset 33, after "TAG" and the title. The new text
    // is 12 bytes long and replaces 12, so the fields after it do not shift.
    v1.replace(33, 12, "V1 Artist\xE9  ");   // Windows-1252 e acute, trailing blanks
    // In ID3v1.1 a zero at byte 125 says that byte 126 holds the track number and not the end of
    // the comment.
    v1[125] = '\0';
    v1[126] = 5;                             // ID3v1.1 track
    const std::string both = dir / "both.mp3", onlyV1 = dir / "v1.mp3";
    WriteFile(both, tagbytes::Tag(4, {tagbytes::Frame(4, "TIT2", tagbytes::Utf8("V2 Tïtle")),
                                      tagbytes::Frame(4, "TRCK", tagbytes::Utf8("03/12")),
                                      tagbytes::Frame(4, "TPOS", tagbytes::Utf8("2/3")),
                                      tagbytes::Frame(4, "TPE2", tagbytes::Utf8("Various")),
                                      tagbytes::Frame(4, "TCOM", tagbytes::Utf8("Bach"))}) +
                        tagbytes::Audio() + v1);
    WriteFile(onlyV1, tagbytes::Audio() + v1);

    const auto pattern = Pattern("%TR% %A% %T% %G% [%BR%]");
    // The reader is made for this pattern. %BR% in it is what makes the reader supply BITRATE
    // below.
    const auto read = session::FileValuesReader(pattern);
    std::string error;
    auto values = read(both, error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(values->Value("TITLE"), "V2 Tïtle");
    // The ID3v2 tag has no TPE1 frame, so the artist comes from ID3v1, as does the genre. TPE2 is
    // the album artist and does not take its place. The track is in both tags, and "03/12" wins
    // over 5, giving 3 without the leading zero.
    EXPECT_EQ(values->Value("ARTIST"), "V1 Artisté");
    EXPECT_EQ(values->Value("TRACK"), "3");
    EXPECT_EQ(values->Value("GENRE"), "Rock");
    EXPECT_EQ(values->Value("ALBUM"), std::nullopt);
    EXPECT_EQ(values->Value("BITRATE"), "128");
    // The album fields, which only an ID3v2 tag holds.
    EXPECT_EQ(values->Value("TRACKTOTAL"), "12");
    EXPECT_EQ(values->Value("DISC"), "2");
    EXPECT_EQ(values->Value("DISCTOTAL"), "3");
    EXPECT_EQ(values->Value("ALBUMARTIST"), "Various");
    EXPECT_EQ(values->Value("COMPOSER"), "Bach");
    values = read(onlyV1, error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(values->Value("TITLE"), "V1 Title");
    EXPECT_EQ(values->Value("TRACK"), "5");
    EXPECT_EQ(values->Value("ALBUMARTIST"), std::nullopt);
    EXPECT_EQ(values->Value("TRACKTOTAL"), std::nullopt);

    EXPECT_EQ(read(dir / "none.mp3", error), nullptr);
    EXPECT_EQ(error, "File not found");
    const auto plan = session::PlanRenames({both, onlyV1}, pattern, {}, read);
    EXPECT_EQ(plan.Rows[0].New, dir / "3 V1 Artisté V2 Tïtle Rock [128].mp3");
    EXPECT_EQ(plan.Rows[1].New, dir / "5 V1 Artisté V1 Title Rock [128].mp3");
    // The reader is made for a shorter pattern than the plan uses, and the tag values for disc,
    // track and title are there all the same. Track 3 is padded to "03" by the pattern.
    const auto album = session::PlanRenames({both, onlyV1}, Pattern("%AA%/%DN%-%TR,R,2,0% of %TT% %T%"), {},
                                            session::FileValuesReader(Pattern("%AA%")));
    EXPECT_EQ(album.Rows[0].New, dir / "Various/2-03 of 12 V2 Tïtle.mp3");
    // The file with only ID3v1 has no album artist, so its row gets no new name.
    EXPECT_EQ(album.Rows[1].New, "");
}

// Through the session: the list follows, one step takes it all back (the
// folders made included) and does it again.
TEST(RenamePlan, SessionStepTakesTheRenamesAndTheirFoldersBack)
{
    TempDir dir;
    const std::string m = dir / "m";
    WriteFile(m + "/a.mp3", "a");
    WriteFile(m + "/b.mp3", "b");
    session::TSession s;
    // a.mp3 is listed twice. It is one file and one move, but both of its entries must follow it,
    // on undo as well.
    s.Insert(-1, {m + "/a.mp3", m + "/b.mp3", m + "/a.mp3"}, "Add");
    const auto plan = session::PlanRenames({m + "/a.mp3", m + "/b.mp3", m + "/a.mp3"}, Pattern("%A%/%ALB%/%T%"), {},
                                           MapReader({{"a.mp3", {{"ARTIST", "X"}, {"ALBUM", "Y"}, {"TITLE", "A"}}},
                                                      {"b.mp3", {{"ARTIST", "X"}, {"ALBUM", "Z"}, {"TITLE", "B"}}}}));
    const auto before = Tree(dir.Path());
    session::TQuietJob job;
    const auto renamed = s.RenamePlanned(plan, job, "Rename All");
    EXPECT_TRUE(renamed.Failures.empty());
    EXPECT_EQ(renamed.Moved, 2);
    EXPECT_EQ(s.List.Get(0), m + "/X/Y/A.mp3");
    EXPECT_EQ(s.List.Get(1), m + "/X/Z/B.mp3");
    EXPECT_EQ(s.List.Get(2), m + "/X/Y/A.mp3");
    // The caption counts the files moved, 2, not the 3 list entries.
    EXPECT_EQ(s.History.UndoCaption(), "Rename All (2 files)");
    const auto after = Tree(dir.Path());

    EXPECT_EQ(s.Undo().Text(), "");
    EXPECT_EQ(Tree(dir.Path()), before);
    EXPECT_EQ(s.List.Get(2), m + "/a.mp3");
    EXPECT_EQ(s.Redo().Text(), "");
    EXPECT_EQ(Tree(dir.Path()), after);
    EXPECT_EQ(s.List.Get(1), m + "/X/Z/B.mp3");
}

} // namespace
