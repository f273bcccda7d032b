// TMP3Tag reads of 2,000 tagged files against TagLib reading the ID3v1 tag
// of the same files (MPEG::File without audio properties), in one run. At
// the end the ratio of the best times is printed.
#include "mp3tag/MP3Tag.h"

#include <benchmark/benchmark.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Files = 2000;
std::string Root;
std::vector<std::string> Paths;
// Seconds for one pass over all files, not for a single file.
double BestOwn = 1e30, BestTagLib = 1e30;

void MakeFiles()
{
    char pattern[] = "/tmp/trackmill-bench-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    Root = pattern;
    // A little audio-like filler, then the 128-byte block.
    std::string frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90';
    for (int i = 0; i < Files; ++i) {
        // Zero-filled, so a text shorter than its field is padded with zeros.
        std::string tag(128, '\0');
        // Replaces as many bytes as it inserts, so the block stays 128 bytes long and later
        // offsets hold; a text must fit its field.
        auto put = [&](std::size_t at, const std::string& s) { tag.replace(at, s.size(), s); };
        put(0, "TAG");
        put(3, "Title " + std::to_string(i));
        put(33, "Some Artist");
        put(63, "An Album");
        put(93, "1999");
        put(97, "A comment");
        // Byte 125 stays zero, which in ID3v1.1 marks byte 126 as the track number. File 130 gets
        // track 10 and genre 15.
        tag[126] = static_cast<char>(i % 20);
        tag[127] = static_cast<char>(i % 115);
        const std::string path = Root + "/" + std::to_string(i) + ".mp3";
        std::ofstream out(path, std::ios::binary);
        for (int f = 0; f < 24; ++f) // about 10 kB
            out << frame;
        // Must be written last: an ID3v1 tag is found in the final 128 bytes of a file.
        out << tag;
        Paths.push_back(path);
    }
}

// Each benchmark iteration is one call of readAll, a pass over the whole list. `best` refers to a
// global, so the minimum carries over when the library calls the benchmark function again.
template <typename F>
void Timed(benchmark::State& state, double& best, F&& readAll)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        readAll();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["files"] = Files;
}

void BM_TMP3Tag(benchmark::State& state)
{
    // One object serves all the files, whereas the TagLib side builds a new File for each path.
    mp3tag::TMP3Tag tag;
    std::size_t sum = 0;
    Timed(state, BestOwn, [&] {
        for (const std::string& p : Paths) {
            tag.setFilename(p);
            // Every field goes into the sum, and the sum is handed to DoNotOptimize, so the
            // compiler cannot drop the reads.
            sum += tag.Title().size() + tag.Artist().size() + tag.Album().size() + tag.Year().size()
                + tag.Comment().size() + tag.GenreID();
        }
    });
    benchmark::DoNotOptimize(sum);
}

void BM_TagLibID3v1(benchmark::State& state)
{
    std::size_t sum = 0;
    Timed(state, BestTagLib, [&] {
        for (const std::string& p : Paths) {
            // `false` turns off reading the audio properties, leaving the tag work to compare.
            TagLib::MPEG::File file(p.c_str(), false);
            // The tag belongs to `file` and is gone when `file` is destroyed at the end of this
            // loop pass.
            if (TagLib::ID3v1::Tag* t = file.ID3v1Tag()) {
                sum += t->title().size() + t->artist().size() + t->album().size() + t->year()
                    + t->comment().size() + t->genreNumber();
            }
        }
    });
    benchmark::DoNotOptimize(sum);
}

} // namespace

BENCHMARK(BM_TagLibID3v1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_TMP3Tag)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv)
{
    // Has to come before the benchmarks run, as they loop over Paths; with an empty list they
    // would time nothing.
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Below 1 means TMP3Tag was faster; the goal asks for at most half of TagLib's time.
    std::printf("best TMP3Tag %.2f ms, best TagLib %.2f ms, ratio TMP3Tag/TagLib %.2f (goal <= 0.50)\n",
                BestOwn * 1e3, BestTagLib * 1e3, BestOwn / BestTagLib);
    // With an error code remove_all reports a failure there instead of throwing, so a failed
    // cleanup does not change the exit status.
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
    return 0;
}
