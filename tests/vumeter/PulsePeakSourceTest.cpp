// TVumeter on a real PulseAudio server started by the test: a sine played
// into a null sink reads as its amplitude per channel, silence as 0, and a
// missing, frozen, sinkless or vanished server fails as the meter must.
#include "platform/Pump.h"
#include "vumeter/PulsePeakSource.h"
#include "vumeter/VUMeter.h"

#include "PulseServer.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::PulseServer;
using testsupport::SinePlayer;
using vumeter::PulsePeakSource;
using vumeter::TVumeter;

// Counts the C++ allocations of this process, to show that reading peaks
// makes none of its own.
static std::atomic<long> gNewCount{0};

[[gnu::noinline]] void* operator new(std::size_t size)
{
    ++gNewCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::vector<std::string> Texts(const testsupport::ScriptedDialogs& dialogs)
{
    std::vector<std::string> texts;
    for (const auto& box : dialogs.Boxes) texts.push_back(box.Text);
    return texts;
}

// Reads every 10 ms, as the meter timer does, until `done` holds or the
// bound passes; true when it held.
template <class Done>
bool ReadUntil(TVumeter& meter, std::chrono::milliseconds bound, Done done)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        meter.ReadPeaks();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// 0.5 and 0.1 of full scale in the 16-bit range (16384 and 3277), / 180.
constexpr int LeftLevel = 16384 / 180;  // 91
constexpr int RightLevel = 3277 / 180;  // 18

} // namespace

TEST(PulsePeakSource, SineReadsItsAmplitudeAndSilenceReadsZero)
{
    testsupport::TempDir dir;
    PulseServer server(dir.Path(), true);
    ASSERT_TRUE(server.Ready());
    testsupport::ScriptedDialogs dialogs;

    auto source = std::make_unique<PulsePeakSource>();
    PulsePeakSource* pulse = source.get();
    TVumeter meter(std::move(source));
    meter.OpenMixer();
    meter.OpenMixer();  // again: the first connection is released, the second reads
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_EQ(pulse->MonitorSource(), std::string(PulseServer::SinkName) + ".monitor");
    EXPECT_EQ(pulse->Channels(), 2);

    {
        SinePlayer player(0.5f, 0.1f);
        // The first peak frame of a null sink's monitor can take up to 2 s.
        bool reached = ReadUntil(meter, 4s, [&] { return meter.LeftPeak() >= LeftLevel - 1; });
        ASSERT_FALSE(player.Failed());
        ASSERT_TRUE(reached) << "left " << meter.LeftPeak() << " right " << meter.RightPeak();
        int left[30], right[30];
        long allocations = gNewCount;
        for (int i = 0; i < 30; ++i) {  // a steady tone reads steady
            std::this_thread::sleep_for(10ms);
            meter.ReadPeaks();
            left[i] = meter.LeftPeak();
            right[i] = meter.RightPeak();
        }
        allocations = gNewCount - allocations;
        for (int i = 0; i < 30; ++i) {
            EXPECT_NEAR(left[i], LeftLevel, 1) << "read " << i;
            EXPECT_NEAR(right[i], RightLevel, 1) << "read " << i;
        }
        // (the player thread writes through libpulse's C API: no C++ allocations)
        EXPECT_EQ(allocations, 0) << "ReadPeaks allocated";
    }

    bool silent = ReadUntil(meter, 3s, [&] { return meter.LeftPeak() == 0 && meter.RightPeak() == 0; });
    ASSERT_TRUE(silent) << "left " << meter.LeftPeak() << " right " << meter.RightPeak();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(10ms);
        meter.ReadPeaks();
        EXPECT_EQ(meter.LeftPeak(), 0);
        EXPECT_EQ(meter.RightPeak(), 0);
    }
}

TEST(PulsePeakSource, NoServerShowsNoWaveDevices)
{
    testsupport::TempDir dir;
    ::setenv("HOME", dir.Path().c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + dir / "no-server").c_str(), 1);
    testsupport::ScriptedDialogs dialogs;
    TVumeter meter(std::make_unique<PulsePeakSource>());
    meter.OpenMixer();
    meter.OpenMixer();
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"No Wave Devices to open", "No Wave Devices to open"}));
    meter.ReadPeaks();
    EXPECT_EQ(meter.LeftPeak(), 0);
    EXPECT_EQ(meter.RightPeak(), 0);
}

TEST(PulsePeakSource, FrozenServerTimesOutAsNoWaveDevices)
{
    // A socket that takes connections into its backlog and never answers.
    testsupport::TempDir dir;
    std::string path = dir / "frozen";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ::setenv("HOME", dir.Path().c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);

    testsupport::ScriptedDialogs dialogs;
    TVumeter meter(std::make_unique<PulsePeakSource>(300ms));
    // The window's messages are handled while the open waits, and a second
    // open from one of them returns at once.
    int pumps = 0;
    auto previous = platform::SetPumpHook([&] {
        if (++pumps == 1) meter.OpenMixer();
    });
    auto started = std::chrono::steady_clock::now();
    meter.OpenMixer();
    auto took = std::chrono::steady_clock::now() - started;
    platform::SetPumpHook(previous);
    ::close(fd);
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"No Wave Devices to open"});
    EXPECT_LT(took, 2s) << "the own timeout bounds the open, not the server";
    EXPECT_GE(pumps, 300 / 20 - 2) << "messages handled at least every 20 ms of the wait";
}

TEST(PulsePeakSource, ServerWithoutSinkShowsNoMixerId)
{
    testsupport::TempDir dir;
    PulseServer server(dir.Path(), false);
    ASSERT_TRUE(server.Ready());
    testsupport::ScriptedDialogs dialogs;
    TVumeter meter(std::make_unique<PulsePeakSource>());
    meter.OpenMixer();
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"Unable to get mixer ID"});
    meter.ReadPeaks();
    EXPECT_EQ(meter.LeftPeak(), 0);
}

TEST(PulsePeakSource, VanishedServerLeavesThePeaksStill)
{
    testsupport::TempDir dir;
    PulseServer server(dir.Path(), true);
    ASSERT_TRUE(server.Ready());
    testsupport::ScriptedDialogs dialogs;
    TVumeter meter(std::make_unique<PulsePeakSource>());
    meter.OpenMixer();
    {
        SinePlayer player(0.5f, 0.1f);
        ASSERT_TRUE(ReadUntil(meter, 4s, [&] { return meter.LeftPeak() >= LeftLevel - 1; }));
        server.Kill(SIGKILL);
    }
    int left = meter.LeftPeak();
    int right = meter.RightPeak();
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(10ms);
        meter.ReadPeaks();
    }
    EXPECT_EQ(meter.LeftPeak(), left);
    EXPECT_EQ(meter.RightPeak(), right);
    EXPECT_TRUE(dialogs.Boxes.empty()) << "reading fails silently";

    meter.OpenMixer();
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"No Wave Devices to open"});
}
