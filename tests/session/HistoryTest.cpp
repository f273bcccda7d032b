// The history's bounds: at most 100 steps, at most the byte bound (the
// newest step always kept), the redo side forgotten by a new step; and 100
// shuffles of a list of a million entries within 64 MiB, the last one
// undoable.
#include "session/Session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using session::THistory;
using session::TOutcome;
using session::TStep;

namespace {

// A step of a given size that counts how it was taken back and forth.
class TCounted final : public TStep {
public:
    TCounted(std::string caption, std::int64_t bytes, int& log) : FCaption(std::move(caption)), FBytes(bytes), FLog(log) {}
    std::string Caption() const override { return FCaption; }
    void Undo(TOutcome&) override { --FLog; }
    void Redo(TOutcome&) override { ++FLog; }
    std::int64_t Bytes() const override { return FBytes; }

private:
    std::string FCaption;
    std::int64_t FBytes;
    int& FLog;
};

} // namespace

TEST(History, Bounds)
{
    struct Case {
        const char* Name;
        int Steps;
        std::int64_t BytesEach;
        std::int64_t Bound;
        std::size_t Kept;
    } cases[] = {
        {"within both", 20, 10, 1000, 20},
        {"101 steps keep 100", 101, 1, 1000, 100},
        {"bytes: the oldest go", 10, 300, 1000, 3},
        {"one step over the bound is kept", 3, 5000, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        THistory history;
        history.Bound = c.Bound;
        int log = 0;
        for (int i = 0; i < c.Steps; ++i)
            history.Add(std::make_unique<TCounted>("step " + std::to_string(i), c.BytesEach, log));
        EXPECT_EQ(history.UndoCount(), c.Kept);
        EXPECT_LE(history.Bytes(), std::max(c.Bound, c.BytesEach));
        EXPECT_EQ(history.UndoCaption(), "step " + std::to_string(c.Steps - 1));
        while (history.CanUndo())
            history.Undo();
        EXPECT_EQ(log, -static_cast<int>(c.Kept));
        EXPECT_EQ(history.RedoCount(), c.Kept);
    }
}

TEST(History, ANewStepForgetsTheRedoSide)
{
    THistory history;
    int log = 0;
    int changes = 0;
    history.OnChange = [&] { ++changes; };
    for (const char* name : {"a", "b", "c"})
        history.Add(std::make_unique<TCounted>(name, 1, log));
    history.Undo();
    history.Undo();
    EXPECT_EQ(history.RedoCaption(), "b");
    history.Redo();
    EXPECT_EQ(history.UndoCaption(), "b");
    EXPECT_EQ(history.RedoCaption(), "c");
    history.Add(std::make_unique<TCounted>("d", 1, log));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Bytes(), 3);
    EXPECT_EQ(changes, 7);
    // Nothing to undo or redo: nothing happens.
    THistory empty;
    EXPECT_TRUE(empty.Undo().Failures.empty());
    EXPECT_TRUE(empty.Redo().Failures.empty());
}

TEST(History, HundredShufflesOfAMillionEntries)
{
    session::TSession s;
    std::vector<std::string> entries;
    entries.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        entries.push_back("/" + std::to_string(i) + ".mp3"); // short: the test's time goes to the steps
    s.List.Replace(entries);
    std::vector<std::string> beforeLast;
    for (int i = 0; i < 100; ++i) {
        if (i == 99)
            beforeLast = s.List.Items();
        s.Shuffle();
        ASSERT_LE(s.History.Bytes(), THistory::DefaultBound);
    }
    EXPECT_GE(s.History.UndoCount(), 1u);
    s.Undo();
    EXPECT_EQ(s.List.Items(), beforeLast);
}
