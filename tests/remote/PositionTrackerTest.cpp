// TPositionTracker against a scripted player and a test clock: replies that
// come in time, late, out of order or never; playing, paused, stopped; seeks
// and commands of ours.
#include "remote/PositionTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono;
constexpr auto psPlaying = TPlayState::psPlaying;
constexpr auto psPaused = TPlayState::psPaused;
constexpr auto psStopped = TPlayState::psStopped;

// The scripts ask at the shortest interval allowed: 10 times a second.
constexpr auto kInterval = TPositionTracker::MinQueryInterval;

// One step of a script, at `At` ms on the test clock.
struct Step {
    enum Op { Position, Reply, Error, Refresh, Shift, Stopped, Reset } Do;
    // The runner sets the clock straight from this value, so the steps of a script have to be
    // written in ascending time.
    int At;
    // Position: the expected position and number of queries sent so far.
    // Reply/Error: the query answered (1 = the first sent); Reply's reading.
    // Shift: the delta.
    long long Value = 0;
    int Query = 0;
    // Only a Reply uses the state; an Error is passed on without any reading.
    TPlayState State = psPlaying;
};

Step Pos(int at, long long expected, int queries) { return {Step::Position, at, expected, queries}; }
Step Reply(int at, int query, long long ms, TPlayState state) { return {Step::Reply, at, ms, query, state}; }
Step Error(int at, int query) { return {Step::Error, at, 0, query}; }
// Builds the steps that are plain commands to the tracker. The value matters for Shift alone,
// where it is the signed delta in ms.
Step Do(Step::Op op, int at, long long value = 0) { return {op, at, value}; }

struct Case {
    const char* Name;
    std::vector<Step> Steps;
};

// A reading counts from the moment its reply arrives, while the interval counts from the moment a
// query is sent. In the first script the reply of 1000 arrives at 60, so the read at 90 gives 1000
// + 30 = 1030, and the read at 100 sends query 2 because query 1 went out at 0. An unanswered
// query blocks the next one until it is 250 ms old, hence one query at 249 and two at 250. In the
// seek script the read at 45 gives 10000 + 40 + 5000 = 15040; the shift by -30000 then stops at 0,
// and playing goes on from there to 10 at 60.
const Case kCases[] = {
    {"nothing before the first reply; then it advances while playing; a query every 100 ms",
     {Pos(0, 0, 1), Pos(50, 0, 1), Reply(60, 1, 1000, psPlaying), Pos(90, 1030, 1), Pos(100, 1040, 2),
      Reply(110, 2, 1052, psPlaying), Pos(150, 1092, 2), Pos(199, 1141, 2), Pos(200, 1142, 3)}},
    {"paused and stopped stand",
     {Pos(0, 0, 1), Reply(5, 1, 5000, psPaused), Pos(80, 5000, 1), Pos(100, 5000, 2), Reply(105, 2, 0, psStopped),
      Pos(900, 0, 3)}},
    {"a late reply after the timeout is ignored",
     {Pos(0, 0, 1), Pos(249, 0, 1), Pos(250, 0, 2), Reply(260, 1, 99999, psPlaying), Pos(270, 0, 2),
      Reply(280, 2, 2000, psPlaying), Pos(300, 2020, 2)}},
    {"an overtaken reply is ignored, whatever order they come in",
     {Pos(0, 0, 1), Pos(260, 0, 2), Reply(270, 2, 500, psPlaying), Reply(280, 1, 99999, psPaused),
      Pos(300, 530, 2)}},
    {"no reply at all: at most 2 s of advance, then it stands; the asking goes on",
     {Pos(0, 0, 1), Reply(10, 1, 1000, psPlaying), Pos(1000, 1990, 2), Pos(2010, 3000, 3), Pos(2300, 3000, 4),
      Pos(9000, 3000, 5), Reply(9010, 5, 9000, psPlaying), Pos(9050, 9040, 5)}},
    {"an error reply keeps the last reading",
     {Pos(0, 0, 1), Reply(5, 1, 700, psPaused), Pos(100, 700, 2), Error(110, 2), Pos(150, 700, 2)}},
    {"a refresh asks at once when nothing is outstanding",
     {Pos(0, 0, 1), Reply(5, 1, 700, psPlaying), Do(Step::Refresh, 20), Pos(20, 715, 2),
      Reply(30, 2, 4000, psPaused), Pos(40, 4000, 2)}},
    {"a refresh while a query is out: its reply is not taken, a fresh query goes at once",
     {Pos(0, 0, 1), Reply(5, 1, 1000, psPlaying), Pos(100, 1095, 2), Do(Step::Refresh, 110),
      Pos(115, 1110, 2), Reply(120, 2, 1115, psPlaying), Pos(121, 1116, 3), Reply(130, 3, 6130, psPlaying),
      Pos(150, 6150, 3)}},
    {"a refresh whose outstanding query never returns: asked again after the timeout",
     {Pos(0, 0, 1), Do(Step::Refresh, 10), Pos(200, 0, 1), Pos(250, 0, 2), Reply(260, 2, 300, psPaused),
      Pos(270, 300, 2)}},
    {"a seek of ours moves the position at once, never before the start",
     {Pos(0, 0, 1), Reply(5, 1, 10000, psPlaying), Do(Step::Shift, 45, 5000), Pos(45, 15040, 2),
      Do(Step::Shift, 50, -30000), Pos(50, 0, 2), Pos(60, 10, 2)}},
    {"a seek before any reading only asks",
     {Do(Step::Shift, 0, 5000), Pos(10, 0, 1), Reply(20, 1, 5000, psPlaying), Pos(30, 5010, 1)}},
    {"a stop of ours shows 0 at once and stands",
     {Pos(0, 0, 1), Reply(5, 1, 10000, psPlaying), Do(Step::Stopped, 50), Pos(50, 0, 2), Pos(90, 0, 2)}},
    {"a reset forgets the reading and every query sent",
     {Pos(0, 0, 1), Reply(5, 1, 10000, psPlaying), Pos(100, 10095, 2), Do(Step::Reset, 110),
      Reply(115, 2, 5000, psPlaying), Pos(120, 0, 3), Reply(130, 3, 42, psPaused), Pos(140, 42, 3)}},
};

// Plays each script against a tracker of its own. The send callback only records serials and the
// clock callback only returns `now`, so nothing happens between steps and no real time passes.
TEST(PositionTrackerTest, Scripts)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        TPositionTracker::TTimePoint now{};
        // Declared before the tracker, like the clock, because the tracker's callbacks refer to
        // both.
        std::vector<unsigned> sent; // serials in the order sent
        TPositionTracker tracker([&](unsigned serial) { sent.push_back(serial); }, [&] { return now; }, kInterval);
        for (const Step& s : c.Steps) {
            SCOPED_TRACE("step at " + std::to_string(s.At) + " ms");
            // The clock moves before the step acts, so a reply or command is seen as happening at
            // exactly its own time.
            now = TPositionTracker::TTimePoint{} + milliseconds(s.At);
            switch (s.Do) {
            case Step::Position:
                // The position is read before the queries are counted, because the read itself may
                // send one: the expected count includes it.
                EXPECT_EQ(tracker.Position(), s.Value);
                EXPECT_EQ(sent.size(), static_cast<std::size_t>(s.Query));
                break;
            case Step::Reply:
            case Step::Error:
                // Guards the index below: a script that answers a query not yet sent fails here,
                // and the test ends with it.
                ASSERT_LE(s.Query, static_cast<int>(sent.size()));
                // Scripts number queries from 1 in the order sent, and the lookup turns that into
                // the tracker's own serial, so no script depends on how serials are chosen. An
                // empty optional stands for an error reply.
                tracker.Answer(sent[s.Query - 1], s.Do == Step::Reply
                                                      ? std::optional<TPlayerReading>({s.Value, s.State})
                                                      : std::nullopt);
                break;
            case Step::Refresh: tracker.Refresh(); break;
            case Step::Shift: tracker.Shift(s.Value); break;
            case Step::Stopped: tracker.Stopped(); break;
            case Step::Reset: tracker.Reset(); break;
            }
        }
    }
}

// Asks for an interval of 1 ms, far below the minimum, and expects the tracker to keep to 100 ms
// all the same: queries go out at 0, 100 and so on up to 900, which makes 10.
TEST(PositionTrackerTest, NeverMoreThanTenQueriesASecond)
{
    TPositionTracker::TTimePoint now{};
    int sent = 0;
    unsigned last = 0;
    TPositionTracker tracker([&](unsigned serial) { ++sent; last = serial; }, [&] { return now; },
                             std::chrono::milliseconds(1));
    for (int ms = 0; ms < 1000; ms += 5) { // answered at once, read every 5 ms
        now = TPositionTracker::TTimePoint{} + milliseconds(ms);
        tracker.Position();
        // Answering at once leaves no query outstanding, so only the minimum interval can hold the
        // next one back. Between two queries the same serial is answered again, which must not
        // lead to another query.
        tracker.Answer(last, TPlayerReading{ms, psPlaying});
    }
    EXPECT_EQ(sent, 10);
}

// The loop ends at 245 ms, just short of the 250 ms after which an unanswered query is given up. A
// longer loop would rightly see a second query.
TEST(PositionTrackerTest, OneQueryOutstandingAtATime)
{
    TPositionTracker::TTimePoint now{};
    int sent = 0;
    TPositionTracker tracker([&](unsigned) { ++sent; }, [&] { return now; });
    // Many reads and refreshes within the timeout send one query only.
    for (int ms = 0; ms < 250; ms += 5) {
        now = TPositionTracker::TTimePoint{} + milliseconds(ms);
        tracker.Position();
        tracker.Refresh();
    }
    EXPECT_EQ(sent, 1);
    // No answer was ever given, so the first query still counts as outstanding.
    EXPECT_TRUE(tracker.QueryOutstanding());
}

} // namespace
