// Undo and redo over many levels on real files: sequences of 20 changes
// (tag writes, renames, list changes, mixed), each undone to the start and
// redone to the end, every file compared byte for byte and the list entry
// for entry with what they were at each step.
#include "session/Session.h"
#include "session/TagSteps.h"

#include "AppFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <numeric>

using session::TSession;
using testsupport::ReadFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// A snapshot of everything undo must restore: the bytes under each file name, and the list's
// entries in order. The defaulted comparison covers both, so a file left over or missing fails
// just as changed bytes do.
struct TState {
    std::map<std::string, std::string> Files; // name -> bytes
    std::vector<std::string> Entries;
    bool operator==(const TState&) const = default;
};

TState StateOf(const TempDir& dir, const TSession& s)
{
    // directory_iterator gives files in no fixed order; the map sorts them by name, so two
    // snapshots of the same directory compare equal.
    TState state;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        state.Files[entry.path().filename().string()] = ReadFile(entry.path().string());
    state.Entries = s.List.Items();
    return state;
}

// The first entry whose file exists, from `from` on (wrapping); -1 if none.
int ExistingRow(const TSession& s, int from)
{
    // An empty list never enters the loop, so the remainder below is not taken by zero.
    const int count = s.List.Count();
    for (int k = 0; k < count; ++k) {
        // The remainder lets `from` lie past the end: with 5 entries and from 9, the rows tried
        // are 4, 0, 1, 2, 3.
        const int row = (from + k) % count;
        if (fs::exists(s.List.Get(row)))
            return row;
    }
    return -1;
}

// One change of kind `op` at step `n`.
void Change(TSession& s, char op, int n)
{
    // The step number goes into titles and file names, so each step writes something that no
    // earlier one did.
    const std::string tagN = "t" + std::to_string(n);
    switch (op) {
    case 'w': { // the tags of one or two files written
        const int row = ExistingRow(s, n);
        if (row < 0)
            return;
        std::vector<std::string> paths{s.List.Get(row)};
        // The search can wrap round to the same row or meet another entry for the same file, so
        // paths are compared and not rows; otherwise one file would be written twice in one step.
        if (const int other = ExistingRow(s, row + 1); other >= 0 && s.List.Get(other) != paths[0])
            paths.push_back(s.List.Get(other));
        session::TTagKeeper keeper(s.History, "Write ID3 Tag");
        // Keep has to run before the first write, while the old bytes are still there, and Written
        // after each one. A failed ASSERT leaves only Change, not the calling test.
        ASSERT_TRUE(keeper.Keep(paths));
        for (const std::string& path : paths) {
            id3v2::TTagWrite request;
            // Odd steps create the ID3v2 tag and even ones update it, so one sequence covers both.
            request.V2 = n % 2 ? id3v2::TV2Action::Create : id3v2::TV2Action::Update;
            request.Title = "Title " + tagN;
            request.V1 = id3v2::TV1Action::Set;
            const std::string block = appfixtures::TagBlock({tagN, "Artist", "", "", "", 1, 0});
            std::copy(block.begin(), block.end(), request.V1Block.begin());
            ASSERT_EQ(id3v2::WriteTags(path, request), "");
            keeper.Written(path);
        }
        break;
    }
    case 'r': { // one entry's file renamed
        const int row = ExistingRow(s, n);
        if (row < 0)
            return;
        session::TQuietJob job;
        s.RenameRows({row}, [&](const std::string&) { return session::TNewName{"N" + tagN + ".mp3", {}}; }, job,
                     "Rename", false);
        break;
    }
    case 'R': { // every file renamed
        // Each row is included, also entries whose file does not exist and the second entry of a
        // file listed twice.
        std::vector<int> rows(static_cast<std::size_t>(s.List.Count()));
        std::iota(rows.begin(), rows.end(), 0);
        session::TQuietJob job;
        s.RenameRows(rows, [&](const std::string& path) {
            return session::TNewName{fs::path(path).stem().string() + "-" + tagN + ".mp3", {}};
        }, job, "Rename All", true);
        break;
    }
    case 'd': s.DeleteRows({0}); break;
    // Inserts at position 1, or at 0 in an empty list, where 1 % 1 is 0. The path does not exist,
    // which is why the other changes look for a row through ExistingRow.
    case 'i': s.Insert(1 % (s.List.Count() + 1), {"/nowhere/" + tagN + ".mp3"}, "Add"); break;
    case 's': s.Shuffle(); break;
    case 'm': s.MoveRows({0}, -1); break;
    case 'c': s.Replace({s.List.Items().rbegin(), s.List.Items().rend()}, "Open playlist"); break;
    }
}

} // namespace

TEST(SessionUndo, TwentyStepSequencesBackAndForth)
{
    struct Case {
        const char* Name;
        const char* Ops; // 20 changes
    } cases[] = {
        {"renames", "rrrrrRrrrrRrrrrrRrrr"},
        {"tag writes", "wwwwwwwwwwwwwwwwwwww"},
        {"list changes", "sidmcsidmcsidmcsidmc"},
        {"mixed", "wrsiwRmdwcrswiRmwcrs"},
        {"renames after list changes", "ciRsmwrdiRwscmrwiRsw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        for (int i = 0; i < 4; ++i)
            appfixtures::WriteMp3(dir / ("f" + std::to_string(i) + ".mp3"),
                                  appfixtures::Tag{"Song " + std::to_string(i), "Band", "", "1999", "", 3, 0});
        TSession s;
        // f1.mp3 is listed twice, so a rename and its undo must keep both entries in step with the
        // one file.
        s.List.Replace({dir / "f0.mp3", dir / "f1.mp3", dir / "f2.mp3", dir / "f3.mp3", dir / "f1.mp3"});
        std::vector<TState> states{StateOf(dir, s)};
        const std::string ops = c.Ops;
        ASSERT_EQ(ops.size(), 20u);
        for (std::size_t n = 0; n < ops.size(); ++n) {
            const std::size_t steps = s.History.UndoCount();
            Change(s, ops[n], static_cast<int>(n));
            // A change that had nothing to do adds no undo step and so no state. This keeps
            // states[k] equal to what k undo steps stand for.
            if (s.History.UndoCount() > steps)
                states.push_back(StateOf(dir, s));
        }
        EXPECT_GE(states.size(), 15u);
        // One state more than there are steps, for the start. It fails if a change recorded two
        // steps or if the history dropped old ones, and the indexes below would then be wrong.
        ASSERT_EQ(s.History.UndoCount() + 1, states.size());
        // Undoing step k must give states[k - 1]. The ASSERT stops at the first mismatch, since
        // each later state builds on this one.
        for (std::size_t k = states.size() - 1; k > 0; --k) {
            EXPECT_EQ(s.Undo().Text(), "");
            ASSERT_TRUE(StateOf(dir, s) == states[k - 1]) << "undo to state " << k - 1;
        }
        EXPECT_FALSE(s.History.CanUndo());
        for (std::size_t k = 1; k < states.size(); ++k) {
            EXPECT_EQ(s.Redo().Text(), "");
            ASSERT_TRUE(StateOf(dir, s) == states[k]) << "redo to state " << k;
        }
        EXPECT_FALSE(s.History.CanRedo());
    }
}

TEST(SessionUndo, AFileChangedSinceIsLeftAloneAndRedoneOnlyWhereUndone)
{
    TempDir dir;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3";
    appfixtures::WriteMp3(a, appfixtures::Tag{"One", "A", "", "", "", 0, 0});
    appfixtures::WriteMp3(b, appfixtures::Tag{"Two", "B", "", "", "", 0, 0});
    const std::string beforeA = ReadFile(a), beforeB = ReadFile(b);
    TSession s;
    {
        // The inner block ends the keeper's life before the first undo. Both files belong to one
        // step, so a single Undo handles them together.
        session::TTagKeeper keeper(s.History, "Write ID3 Tag (2 files)");
        ASSERT_TRUE(keeper.Keep({a, b}));
        for (const std::string& path : {a, b}) {
            id3v2::TTagWrite request;
            request.V2 = id3v2::TV2Action::Create;
            request.Title = "New";
            ASSERT_EQ(id3v2::WriteTags(path, request), "");
            keeper.Written(path);
        }
    }
    const std::string afterB = ReadFile(b);
    // One byte more is enough for the file to count as changed.
    testsupport::WriteFile(a, ReadFile(a) + "x"); // changed since
    const std::string changedA = ReadFile(a);
    // The refusal is for each file, not for the step: a.mp3 is named and keeps its changed bytes,
    // while b.mp3 still gets its old ones back.
    EXPECT_EQ(s.Undo().Text(), "The old tags of this file were not restored:\n" + a +
                                   ": the file has changed since the tags were written");
    EXPECT_EQ(ReadFile(a), changedA);
    EXPECT_EQ(ReadFile(b), beforeB);
    // Redo reports nothing for a.mp3: it was not undone, so there is nothing to redo, and only
    // b.mp3 is written again.
    EXPECT_EQ(s.Redo().Text(), "");
    EXPECT_EQ(ReadFile(a), changedA);
    EXPECT_EQ(ReadFile(b), afterB);
    (void)beforeA;
}
