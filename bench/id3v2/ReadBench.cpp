// Reading the ID3v2 fields of a file whose tag holds a 600 KB picture
// against the same tag without it, in one run; the ratio of the best times
// is printed at the end. The picture is skipped, not read.
#include "id3v2/ID3v2Tag.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Set once in main before the benchmarks run, since MakeFile builds its paths under it.
std::string Root;
// Seconds, indexed by the `picture` flag: 0 without, 1 with. The huge start value lets the first
// timed pass replace it.
double Best[2] = {1e30, 1e30};

// Packs the low 28 bits into four bytes of seven bits, highest first, so no byte has its top bit
// set. The picture frame's payload of 14 + 614,400 = 614,414 bytes becomes 00 25 40 0E.
std::string Synchsafe(std::uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// The two zero bytes are the frame's flags; the size counts the payload alone, without this
// ten-byte header.
std::string Frame(const std::string& id, const std::string& payload)
{
    return id + Synchsafe(static_cast<std::uint32_t>(payload.size())) + std::string(2, '\0') + payload;
}

// A 2.4 tag as taggers write it, with or without a picture, before 4 MB of
// audio-like bytes.
std::string MakeFile(bool picture)
{
    const std::string path = Root + (picture ? "/picture.mp3" : "/plain.mp3");
    // "\x03" stands apart from the text because a hex escape swallows every hex digit after it:
    // "\x03Artist" would take the A as well. Payloads with inner zero bytes need their length
    // given, or they would end at the first zero.
    std::string body = Frame("TIT2", "\x03Title") + Frame("TPE1", "\x03" "Artist") + Frame("TALB", "\x03" "Album")
        + Frame("TDRC", "\x03" "2001") + Frame("TRCK", "\x03" "3/12") + Frame("TCON", "\x03" "Rock")
        + Frame("COMM", std::string("\x03" "eng\0A comment", 14));
    if (picture)
        body += Frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(600 * 1024, '\xD8'));
    // This frame lies behind the picture, so reaching it means getting past those 600 KB. The
    // 1,024 zeros are padding and count towards the tag size.
    body += Frame("TXXX", std::string("\x03replaygain_track_gain\0-3.2 dB", 30)) + std::string(1024, '\0');
    std::string frame(417, '\x55');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
    std::string audio;
    while (audio.size() < 4u << 20)
        audio += frame;
    // The size leaves out the ten-byte tag header. The temporary stream closes at the end of this
    // statement, so the file is complete before the path is returned.
    std::ofstream(path, std::ios::binary) << "ID3\x04" << std::string(2, '\0') << Synchsafe(static_cast<std::uint32_t>(body.size()))
                                          << body << audio;
    return path;
}

void Read(benchmark::State& state, bool picture)
{
    // Outside the timed loop, so writing the file does not count.
    const std::string path = MakeFile(picture);
    id3v2::TID3v2Tag tag;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // An empty result means success.
        if (!id3v2::ReadID3v2(path, tag).empty())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(tag.Title.data());
        Best[picture] = std::min(Best[picture], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_ReadTagWithoutPicture(benchmark::State& state) { Read(state, false); }
void BM_ReadTagWith600KBPicture(benchmark::State& state) { Read(state, true); }
BENCHMARK(BM_ReadTagWithoutPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTagWith600KBPicture)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/trackmill-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    Root = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Root);
    // Both benchmarks must have run for this ratio to mean anything.
    std::printf("best read with a 600 KB picture / without: %.1f us / %.1f us = %.2f (goal at most 2)\n", Best[1] * 1e6,
                Best[0] * 1e6, Best[1] / Best[0]);
    return 0;
}
