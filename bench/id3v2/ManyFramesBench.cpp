// Reading the fields of a tag of 1,000,000 small COMM frames (16 MB): the
// time of ReadID3v2, and the peak memory of a process that does nothing
// but that read, against one that does not read (printed at the end).
#include "id3v2/ID3v2Tag.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Path;

std::string BigEndian(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Synchsafe(std::uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

void MakeFile()
{
    const std::string comm = "COMM" + BigEndian(6) + std::string(2, '\0') + std::string("\0engd\0", 6);
    std::string body = "TIT2" + BigEndian(6) + std::string(2, '\0') + std::string("\0Title", 6);
    body.reserve(body.size() + 1000000 * comm.size());
    for (int i = 0; i < 1000000; ++i)
        body += comm;
    std::ofstream out(Path, std::ios::binary);
    const std::string tag = "ID3\x03" + std::string(2, '\0') + Synchsafe(static_cast<std::uint32_t>(body.size())) + body;
    out << tag << std::string(4 << 20, '\x55');
}

void ReadManyFrames(benchmark::State& state)
{
    for (auto _ : state) {
        id3v2::TID3v2Tag tag;
        if (!id3v2::ReadID3v2(Path, tag).empty() || tag.Title != "Title")
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(tag);
    }
}
BENCHMARK(ReadManyFrames)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Peak resident memory (KiB) of a child that reads the tag once, or not.
long PeakOfChild(bool read)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (read) {
            id3v2::TID3v2Tag tag;
            id3v2::ReadID3v2(Path, tag);
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    Path = (std::filesystem::temp_directory_path() / ("trackmill-many-frames-" + std::to_string(::getpid()) + ".mp3")).string();
    MakeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int run = 0; run < 3; ++run) {
        const long idle = PeakOfChild(false), reading = PeakOfChild(true);
        std::printf("peak memory: %ld KiB reading, %ld KiB not reading: %ld KiB for the read\n", reading, idle, reading - idle);
    }
    benchmark::Shutdown();
    std::filesystem::remove(Path);
}
