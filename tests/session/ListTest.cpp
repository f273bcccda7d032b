// The list's commands and their steps: each change undone and redone, the
// list compared with what it was; the watcher told of every change; the
// shuffle's rounds; a list changed without a step.
#include "session/Session.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using session::TSession;
using Entries = std::vector<std::string>;

namespace {

// Each byte becomes its own one-letter entry, so Letters("xyABCD") gives six entries and a case
// can write a whole list order as one word. The loop ends at the terminating zero, and a letter
// outside ASCII would be split into its bytes.
Entries Letters(const char* letters)
{
    Entries entries;
    for (const char* c = letters; *c; ++c)
        entries.emplace_back(1, *c);
    return entries;
}

} // namespace

TEST(SessionList, EachCommandUndoneAndRedone)
{
    // The drag results traced from ABCD: moving row 0 onto row 2 leaves BCD and puts A back at
    // index 2, giving BCAD. Moving row 3 onto row 1 goes upwards and gives ADBC. Rows 0 and 2
    // travel as one block, leaving BD and landing behind D, which gives BDAC. A target of -1 means
    // below the last row.
    struct Case {
        const char* Name;
        std::function<void(TSession&)> Change;
        Entries After; // empty: not checked (a shuffle)
        std::string Caption;
    } cases[] = {
        {"insert at the front", [](TSession& s) { s.Insert(0, {"x", "y"}, "Add files"); }, Letters("xyABCD"), "Add files"},
        {"insert at the end", [](TSession& s) { s.Insert(-1, {"x"}, "Add"); }, Letters("ABCDx"), "Add"},
        {"delete two runs", [](TSession& s) { s.DeleteRows({0, 2, 3}); }, Letters("B"), "Delete"},
        {"clear", [](TSession& s) { s.Replace({}, "Clear"); }, {}, "Clear"},
        {"replace", [](TSession& s) { s.Replace(Letters("xyz"), "Open playlist"); }, Letters("xyz"), "Open playlist"},
        // The drag cases: the block ends where the target stood.
        {"first onto C", [](TSession& s) { s.MoveRows({0}, 2); }, Letters("BCAD"), "Move"},
        {"D onto B", [](TSession& s) { s.MoveRows({3}, 1); }, Letters("ADBC"), "Move"},
        {"B below the last", [](TSession& s) { s.MoveRows({1}, -1); }, Letters("ACDB"), "Move"},
        {"A and C onto D", [](TSession& s) { s.MoveRows({0, 2}, 3); }, Letters("BDAC"), "Move"},
        {"shuffle", [](TSession& s) { s.Shuffle(); }, {}, "Shuffle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSession s;
        // The list is filled directly rather than through the session, so this makes no step and
        // the change under test is the single one to undo.
        s.List.Replace(Letters("ABCD"));
        c.Change(s);
        // A copy is needed because the undo below rewrites the list. For the shuffle it is also
        // the sole record of the result: a redo has to bring back this very order, not draw a new
        // one.
        const Entries after = s.List.Items();
        // The shuffle is told apart by its name, since the clear case has an empty After as well
        // and that one is compared.
        if (std::string(c.Name) != "shuffle") {
            EXPECT_EQ(after, c.After);
        }
        EXPECT_EQ(s.History.UndoCaption(), c.Caption);
        EXPECT_TRUE(s.Undo().Failures.empty());
        EXPECT_EQ(s.List.Items(), Letters("ABCD"));
        // The caption moves with the step: undoing takes it from the undo side to the redo side,
        // and redoing takes it back.
        EXPECT_EQ(s.History.RedoCaption(), c.Caption);
        EXPECT_TRUE(s.Redo().Failures.empty());
        EXPECT_EQ(s.List.Items(), after);
        EXPECT_EQ(s.History.UndoCaption(), c.Caption);
    }
}

TEST(SessionList, ShuffleMakesThePartsRoundsAndKeepsEveryEntry)
{
    TSession s;
    Entries start;
    for (int i = 0; i < 1000; ++i)
        start.push_back(std::to_string(i));
    s.List.Replace(start);
    s.Shuffle();
    Entries sorted = s.List.Items();
    // Both lists are sorted as text, so "10" comes before "2" in each. Equal results mean that no
    // entry was lost, doubled or altered, whatever the order was.
    std::sort(sorted.begin(), sorted.end());
    Entries expected = start;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(s.List.Items(), start);
    // A count of entries beyond the first ones: those after stay.
    s.List.Replace(start);
    // With a count of 10 just the first ten places may change, so the 990 entries from index 10 on
    // are compared with the starting order.
    s.Shuffle(10);
    EXPECT_TRUE(std::equal(start.begin() + 10, start.end(), s.List.Items().begin() + 10));
    // Negative or empty: nothing, no step.
    s.History.Clear();
    s.Shuffle(-1);
    s.List.Replace({});
    s.Shuffle();
    EXPECT_FALSE(s.History.CanUndo());
}

TEST(SessionList, NothingChangedMakesNoStep)
{
    TSession s;
    s.List.Replace(Letters("AB"));
    s.Replace({}, "Clear");
    s.Replace({}, "Clear");            // already empty
    s.Insert(0, {}, "Add files");      // nothing to insert
    s.DeleteRows({});                  // nothing selected
    EXPECT_FALSE(s.MoveRows({0}, 0));  // onto itself
    // Of the five calls, the first clear alone changed the list, so a single step exists and
    // undoing it brings back A and B.
    EXPECT_EQ(s.History.UndoCount(), 1u);
    s.Undo();
    EXPECT_EQ(s.List.Items(), Letters("AB"));
}

TEST(SessionList, AListChangedWithoutAStepForgetsTheSteps)
{
    TSession s;
    s.List.Replace(Letters("ABC"));
    s.DeleteRows({0});
    s.Shuffle();
    // Two steps exist at this point, and both describe a list that no longer holds once an entry
    // is put in directly. Undoing them would rebuild rows from a state that is gone, so neither
    // may be offered.
    s.List.Put(0, "changed elsewhere");
    EXPECT_FALSE(s.History.CanUndo());
    EXPECT_EQ(s.History.UndoCaption(), "");
    const Entries now = s.List.Items();
    // An undo with nothing to take back is no error: it reports no failure and leaves the list
    // alone.
    EXPECT_TRUE(s.Undo().Failures.empty());
    EXPECT_EQ(s.List.Items(), now);
    EXPECT_EQ(s.History.UndoCount(), 0u);
    // A step after the change is the list's again.
    s.DeleteRows({0});
    EXPECT_TRUE(s.History.CanUndo());
}

TEST(SessionList, IndexErrorsAndTheWatcher)
{
    // Each call is kept as text, so one comparison checks the kind, the range and the order of the
    // calls. Both ends of a range are included: "remove 1-2" is two rows.
    struct TRecorder : session::TListWatcher {
        std::vector<std::string> Calls;
        void BeginReset() override { Calls.push_back("reset"); }
        void BeginInsert(int first, int last) override { Calls.push_back("insert " + std::to_string(first) + "-" + std::to_string(last)); }
        void BeginRemove(int first, int last) override { Calls.push_back("remove " + std::to_string(first) + "-" + std::to_string(last)); }
        void Changed(int first, int last) override { Calls.push_back("changed " + std::to_string(first) + "-" + std::to_string(last)); }
    } recorder;
    TSession s;
    // The list is given a pointer to the recorder, which is declared before the session and
    // therefore destroyed after it.
    s.List.setWatcher(&recorder);
    s.List.Replace(Letters("ABCD"));
    s.DeleteRows({1, 2});
    s.Insert(1, {"x"}, "Add");
    s.Undo(); // the insert
    s.List.Put(0, "y");
    // One call for each change: ABCD is set, B and C go as one run, x comes in at 1, the undo
    // removes it there, and y replaces A.
    EXPECT_EQ(recorder.Calls, (std::vector<std::string>{"reset", "remove 1-2", "insert 1-1", "remove 1-1", "changed 0-0"}));
    // The list is down to y and D by now, so 4 and 5 lie beyond its end and -1 before its start.
    EXPECT_THROW(s.List.Get(4), platform::EListError);
    EXPECT_THROW(s.List.Put(-1, "z"), platform::EListError);
    EXPECT_THROW(s.List.Insert(5, {"z"}), platform::EListError);
    try {
        s.List.Get(-1);
    } catch (const platform::EListError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
    }
}
