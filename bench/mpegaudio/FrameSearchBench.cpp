// The frame search through 50 MiB of zero bytes before the first frame
// (the pump hook bound to a no-op), against reading the same file with plain
// read() into an aligned buffer. Prints the ratio of the best times.
#include "BenchSupport.h"

#include "mpegaudio/MPEGAudio.h"
#include "platform/Pump.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace {

// Also the offset at which BM_FrameSearch expects the first frame: 52,428,800.
constexpr std::size_t kLeading = 50u << 20;
std::string Path;

void MakeFile()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; the process id keeps simultaneous runs from
    // sharing a file.
    Path = std::string(tmp && *tmp ? tmp : "/tmp") + "/trackmill-bench-50MiB-" + std::to_string(getpid()) + ".mp3";
    std::ofstream out(Path, std::ios::binary);
    const std::string zeros(1u << 20, '\0');
    // Writes whole 1 MiB blocks, 50 here. kLeading must stay a multiple of 1 MiB, or the first
    // frame would land before the offset the benchmark checks.
    for (std::size_t i = 0; i < kLeading / zeros.size(); ++i)
        out << zeros;
    std::string frame(417, '\0');
    // Overwrites four bytes with four, so the frame keeps its 417 bytes and the next header
    // follows at that distance.
    frame.replace(0, 4, "\xFF\xFB\x90\x64");
    for (int i = 0; i < 3; ++i)
        out << frame;
}

void BM_FrameSearch(benchmark::State& state)
{
    mpegaudio::TMPEGAudio a;
    bench::Timed(state, "FrameSearch", [&] {
        // A pass counts as good only if the call returns 0 and the frame is found exactly behind
        // the zeros.
        if (a.setFileName(Path) != 0 || a.FirstFramePos != static_cast<std::int32_t>(kLeading))
            state.SkipWithError("frame not found");
    });
}

void BM_PlainRead(benchmark::State& state)
{
    // AlignedBuffer aligns to 4,096 bytes, and aligned_alloc wants a size that is a multiple of
    // that.
    constexpr std::size_t chunk = 256 * 1024;
    auto buffer = bench::AlignedBuffer(chunk);
    std::size_t total = 0;
    bench::Timed(state, "PlainRead", [&] {
        const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while ((n = read(fd, buffer.get(), chunk)) > 0)
            total += static_cast<std::size_t>(n);
        close(fd);
    });
    benchmark::DoNotOptimize(total);
}

} // namespace

int main(int argc, char** argv)
{
    MakeFile();
    auto previous = platform::SetPumpHook([] {});
    benchmark::RegisterBenchmark("PlainRead", BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("FrameSearch", BM_FrameSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::SetPumpHook(previous);
    std::remove(Path.c_str());
    // These two names must match the ones given to bench::Timed; if either has no entry, no ratio
    // is printed.
    bench::PrintRatio("frame search / plain read", "FrameSearch", "PlainRead", 1.5);
    return 0;
}
