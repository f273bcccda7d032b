// The totals of the list: sizes and playing times summed in 64 bits, the
// files that cannot be read named and left out, a job that stops it.
#include "session/Totals.h"

#include "AppFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

std::string Reason(const std::string&, int error)
{
    return "errno " + std::to_string(error);
}

} // namespace

TEST(SessionTotals, SumsAndLeavesOut)
{
    TempDir dir;
    // 128 kbit/s: 16,000 bytes a second of audio.
    appfixtures::WriteMp3(dir / "a.mp3", 160000);
    appfixtures::WriteMp3(dir / "b.mp3", 320000);
    session::TList list;
    list.Replace({dir / "a.mp3", dir / "missing.mp3", dir / "b.mp3"});
    session::TQuietJob job;
    const session::TTotals totals = session::Totals(list, job, Reason);
    EXPECT_EQ(totals.Bytes, 480000);
    EXPECT_NEAR(totals.Time * 86400, 30.0, 0.1);
    EXPECT_FALSE(totals.Stopped());
    EXPECT_EQ(totals.Failures, (std::vector<std::string>{dir / "missing.mp3" + ": errno 2"}));
    // An empty list: nothing, no failure.
    session::TList empty;
    const session::TTotals none = session::Totals(empty, job, Reason);
    EXPECT_EQ(none.Bytes, 0);
    EXPECT_EQ(none.Count, 0);
}

TEST(SessionTotals, AStoppedJob)
{
    TempDir dir;
    appfixtures::WriteMp3(dir / "a.mp3", 4000);
    session::TList list;
    list.Replace({dir / "a.mp3", dir / "a.mp3", dir / "a.mp3"});
    struct TStopAt final : session::TJob {
        bool Step(std::int64_t done, std::int64_t) override { return done < 2; }
        void Show(const std::string&) override {}
        bool Cancelled() const override { return false; }
    } job;
    const session::TTotals totals = session::Totals(list, job, Reason);
    EXPECT_TRUE(totals.Stopped());
    EXPECT_EQ(totals.Done, 2);
    EXPECT_EQ(totals.Bytes, 8000);
}
