// ReadPeaks against a real PulseAudio null sink with a sine playing:
//  - BM_ReadPeaks: one call, as the 10 ms meter tick makes it;
//  - BM_ReadPeaksAt100Hz: one second of ticks (100 calls, 10 ms apart);
//    the "cpu_share" counter is the CPU time of those calls over the wall
//    time, i.e. the share of one core the meter costs.
#include "vumeter/PulsePeakSource.h"
#include "vumeter/VUMeter.h"

#include "tests/vumeter/PulseServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Fixture {
    Fixture() : Dir(MakeDir()), Server(Dir, true)
    {
        if (!Server.Ready()) return;
        Player = std::make_unique<testsupport::SinePlayer>(0.5f, 0.1f);
        Meter.OpenMixer();
        // Wait for the first peak frame (up to 2 s on a null sink).
        for (int i = 0; i < 400 && Meter.LeftPeak() == 0; ++i) {
            std::this_thread::sleep_for(10ms);
            Meter.ReadPeaks();
        }
    }
    ~Fixture()
    {
        Player.reset();
        Server.Kill();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    static std::filesystem::path MakeDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "trackmill-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }
    bool Ok() const { return Server.Ready() && Meter.LeftPeak() > 0; }

    std::filesystem::path Dir;
    testsupport::PulseServer Server;
    std::unique_ptr<testsupport::SinePlayer> Player;
    vumeter::TVumeter Meter{std::make_unique<vumeter::PulsePeakSource>()};
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_ReadPeaks(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.Ok()) {
        state.SkipWithError("no PulseAudio server with a playing null sink");
        return;
    }
    for (auto _ : state) {
        f.Meter.ReadPeaks();
        benchmark::DoNotOptimize(f.Meter.LeftPeak());
    }
    state.counters["left"] = f.Meter.LeftPeak();
    state.counters["right"] = f.Meter.RightPeak();
}
BENCHMARK(BM_ReadPeaks)->Unit(benchmark::kMicrosecond);

void BM_ReadPeaksAt100Hz(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.Ok()) {
        state.SkipWithError("no PulseAudio server with a playing null sink");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 100; ++tick) {
            double before = ThreadCpuSeconds();
            f.Meter.ReadPeaks();
            cpu += ThreadCpuSeconds() - before;
            std::this_thread::sleep_until(start + (tick + 1) * 10ms);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_share_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_ReadPeaksAt100Hz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
