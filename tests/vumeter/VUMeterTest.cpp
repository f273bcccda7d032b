// TVumeter against a fake peak source: level arithmetic, channel rules,
// the two messages of OpenMixer and what a failed or repeated open leaves.
#include "vumeter/VUMeter.h"

#include "ScriptedDialogs.h"
#include "FakePeakSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vumeter::FakePeakSource;
using vumeter::TOpenResult;
using vumeter::TVumeter;

namespace {

// Owns a meter together with its peak source. Fake is a plain pointer into that source: moving the
// unique_ptr hands over ownership but leaves the object where it is, so the tests can go on
// steering it while Vumeter lives.
struct Meter {
    Meter()
    {
        auto source = std::make_unique<FakePeakSource>();
        // Taken before the move, which leaves source null.
        Fake = source.get();
        Vumeter = std::make_unique<TVumeter>(std::move(source));
    }
    FakePeakSource* Fake;
    std::unique_ptr<TVumeter> Vumeter;
};

// The texts in the order the boxes were shown, so one comparison checks their number, order and
// wording.
std::vector<std::string> Texts(const testsupport::ScriptedDialogs& dialogs)
{
    std::vector<std::string> texts;
    for (const auto& box : dialogs.Boxes) texts.push_back(box.Text);
    return texts;
}

} // namespace

// The division drops the remainder: 17999 / 180 is 99.99 and gives 99, while both 32767 and 32768
// give 182.
TEST(VUMeter, LevelIsMagnitudeDividedBy180)
{
    struct Case {
        const char* Name;
        std::int32_t Raw;
        std::int32_t Level;
    };
    // The last row is the smallest 32-bit integer. Its magnitude, 2147483648, does not fit in
    // std::int32_t, so the level 11930464 comes out only if the sign is dropped in a wider type or
    // after the division.
    static const Case cases[] = {
        {"zero", 0, 0},
        {"just below one step", 179, 0},
        {"one step", 180, 1},
        {"negative one step", -180, 1},
        {"full meter", 18000, 100},
        {"just below full meter", 17999, 99},
        {"largest positive", 32767, 182},
        {"largest negative", -32768, 182},
        {"outside the 16-bit range", -2147483647 - 1, 11930464},
    };
    for (const auto& c : cases) {
        // A new meter for each case, so no level is left over from the case before.
        Meter m;
        m.Vumeter->OpenMixer();
        m.Fake->Values = {c.Raw, c.Raw};
        m.Vumeter->ReadPeaks();
        EXPECT_EQ(m.Vumeter->LeftPeak(), c.Level) << c.Name;
        EXPECT_EQ(m.Vumeter->RightPeak(), c.Level) << c.Name;
    }
}

// The left level always comes from the first value, 9000 / 180 = 50. The second value, 3600 / 180
// = 20, counts only with two channels; with three or six it is ignored just as with one.
TEST(VUMeter, SecondChannelOnlyForExactlyTwoChannels)
{
    struct Case {
        const char* Name;
        int Channels;
        bool RightUpdated;
    };
    static const Case cases[] = {
        {"mono", 1, false},
        {"stereo", 2, true},
        {"three channels", 3, false},
        {"surround 5.1", 6, false},
    };
    for (const auto& c : cases) {
        Meter m;
        m.Fake->ChannelCount = c.Channels;
        m.Vumeter->OpenMixer();
        m.Fake->Values = {9000, 3600};
        m.Vumeter->ReadPeaks();
        EXPECT_EQ(m.Vumeter->LeftPeak(), 50) << c.Name;
        EXPECT_EQ(m.Vumeter->RightPeak(), c.RightUpdated ? 20 : 0) << c.Name << ": never set";

        // No reading here gives 7, so finding it afterwards shows that the right peak was left
        // alone and not reset to 0.
        m.Vumeter->setRightPeak(7);
        m.Vumeter->ReadPeaks();
        EXPECT_EQ(m.Vumeter->RightPeak(), c.RightUpdated ? 20 : 7) << c.Name << ": keeps its last value";
    }
}

// The setters store what they are given without clamping: -5 and 300 come back, though a reading
// gives no negative level.
TEST(VUMeter, PeaksAreStoredValuesZeroAtCreation)
{
    Meter m;
    EXPECT_EQ(m.Vumeter->LeftPeak(), 0);
    EXPECT_EQ(m.Vumeter->RightPeak(), 0);
    m.Vumeter->setLeftPeak(-5);
    m.Vumeter->setRightPeak(300);
    EXPECT_EQ(m.Vumeter->LeftPeak(), -5);
    EXPECT_EQ(m.Vumeter->RightPeak(), 300);
}

TEST(VUMeter, ReadPeaksBeforeOpenMixerChangesNothing)
{
    Meter m;
    m.Fake->Values = {18000, 18000};
    m.Vumeter->ReadPeaks();
    // The second call shows that the first did not open the source on the side; an opened one
    // would give 100.
    m.Vumeter->ReadPeaks();
    EXPECT_EQ(m.Vumeter->LeftPeak(), 0);
    EXPECT_EQ(m.Vumeter->RightPeak(), 0);
}

TEST(VUMeter, OpenMixerMessagesAndSilentFailures)
{
    struct Case {
        const char* Name;
        TOpenResult Result;
        const char* Message;  // nullptr: silent
    };
    static const Case cases[] = {
        {"no sound output", TOpenResult::orNoDevices, "No Wave Devices to open"},
        {"no mixer line", TOpenResult::orNoMixer, "Unable to get mixer ID"},
        {"later step fails", TOpenResult::orFailed, nullptr},
        {"opened", TOpenResult::orOpened, nullptr},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so Boxes holds only what this case showed.
        testsupport::ScriptedDialogs dialogs;
        Meter m;
        m.Fake->OpenResult = c.Result;
        m.Vumeter->OpenMixer();
        m.Vumeter->OpenMixer();  // shown again at every call
        std::vector<std::string> expected;
        // Without a message expected stays empty, and the comparison then proves that no box
        // appeared.
        if (c.Message) expected = {c.Message, c.Message};
        EXPECT_EQ(Texts(dialogs), expected) << c.Name;
        for (const auto& box : dialogs.Boxes) {
            EXPECT_EQ(box.Caption, "") << c.Name << ": application title";
            EXPECT_EQ(box.Buttons, platform::mbOK) << c.Name;
        }

        // 18000 / 180 = 100 and 900 / 180 = 5 after a good open; after any failure both peaks keep
        // the 0 of creation.
        m.Fake->Values = {18000, 900};
        m.Vumeter->ReadPeaks();
        bool opened = c.Result == TOpenResult::orOpened;
        EXPECT_EQ(m.Vumeter->LeftPeak(), opened ? 100 : 0) << c.Name;
        EXPECT_EQ(m.Vumeter->RightPeak(), opened ? 5 : 0) << c.Name;
    }
}

TEST(VUMeter, FailedReadKeepsBothPeaks)
{
    Meter m;
    m.Vumeter->OpenMixer();
    m.Fake->Values = {3600, 1800};
    m.Vumeter->ReadPeaks();
    m.Fake->ReadFails = true;
    // Zeros make the difference visible: if the values of a failed read were used, the peaks would
    // drop from 20 and 10 to 0.
    m.Fake->Values = {0, 0};
    m.Vumeter->ReadPeaks();
    EXPECT_EQ(m.Vumeter->LeftPeak(), 20);
    EXPECT_EQ(m.Vumeter->RightPeak(), 10);
}

TEST(VUMeter, RepeatedOpenMixerReplacesThePreviousState)
{
    testsupport::ScriptedDialogs dialogs;
    Meter m;
    m.Vumeter->OpenMixer();
    m.Fake->Values = {1800, 1800};
    m.Vumeter->ReadPeaks();
    // Reading does not open the source again.
    EXPECT_EQ(m.Fake->OpenCount, 1);

    // A good open again: the old state is released, reading goes on.
    m.Fake->ChannelCount = 1;
    m.Vumeter->OpenMixer();
    EXPECT_EQ(m.Fake->CloseCount, 1);
    // Left becomes 3600 / 180 = 20, while right keeps the 10 that 1800 gave before.
    m.Fake->Values = {3600, 3600};
    m.Vumeter->ReadPeaks();
    EXPECT_EQ(m.Vumeter->LeftPeak(), 20);
    EXPECT_EQ(m.Vumeter->RightPeak(), 10) << "the new line is mono";

    // A failed open: the old state is gone, the meter stands still.
    m.Fake->OpenResult = TOpenResult::orNoDevices;
    m.Vumeter->OpenMixer();
    // The old state is released even though the new open fails.
    EXPECT_EQ(m.Fake->CloseCount, 2);
    m.Fake->OpenResult = TOpenResult::orOpened;  // would read again if asked
    m.Fake->Values = {18000, 18000};
    m.Vumeter->ReadPeaks();
    EXPECT_EQ(m.Vumeter->LeftPeak(), 20);
    EXPECT_EQ(m.Vumeter->RightPeak(), 10);
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"No Wave Devices to open"});
}
