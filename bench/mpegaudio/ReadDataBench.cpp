// ReadData over a tree of 2,000 MP3 files (page cache warm), against TagLib
// reading the audio properties (Fast) and the ID3v1 tag of the same files,
// and against the floor: reading the first 4 KiB and the last 128 bytes of
// each file. Prints both ratios of the best times.
//
// The files are made once with lame (five kinds: CBR and VBR, MPEG-1 and
// MPEG-2, with and without ID3v2 before the audio) and copied into 20
// folders. Set TRACKMILL_BENCH_TREE to keep and reuse a tree.
#include "BenchSupport.h"

#include "mpegaudio/MPEGAudio.h"

#include <taglib/audioproperties.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr int kFolders = 20;
std::vector<std::string> Paths;

void Encode(const std::string& raw, const std::string& args, const std::string& out)
{
    const std::string command = "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian " + args + " '" + raw + "' '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "lame failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void MakeTree(const fs::path& root)
{
    fs::create_directories(root / "src");
    const std::string raw = (root / "src" / "tone.raw").string();
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 44100 * 4; ++i) { // four seconds of stereo
            const auto l = static_cast<std::int16_t>(9000 * std::sin(i * 0.0627));
            const auto r = static_cast<std::int16_t>(7000 * std::sin(i * 0.0941));
            out.put(static_cast<char>(l & 0xFF)).put(static_cast<char>(l >> 8));
            out.put(static_cast<char>(r & 0xFF)).put(static_cast<char>(r >> 8));
        }
    }
    const std::string tags = "--tt 'A Title' --ta 'An Artist' --tl 'An Album' --ty 1999 --tc 'A comment' --tn 3 --tg Rock ";
    const std::vector<std::string> kinds = {
        "-b 128 --cbr -m j " + tags + "--id3v1-only",
        "-V 2 " + tags + "--add-id3v2",
        "-b 192 --cbr -m s --resample 48 " + tags + "--id3v1-only",
        "-b 64 --cbr -m m --resample 22.05 " + tags + "--add-id3v2",
        "-b 96 --cbr --resample 32",
    };
    std::vector<std::string> sources;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        sources.push_back((root / "src" / ("kind" + std::to_string(k) + ".mp3")).string());
        Encode(raw, kinds[k], sources.back());
    }
    for (int i = 0; i < kFiles; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i % kFolders));
        fs::create_directories(folder);
        fs::copy_file(sources[static_cast<std::size_t>(i) % sources.size()], folder / ("track" + std::to_string(i) + ".mp3"),
                      fs::copy_options::overwrite_existing);
    }
}

void ListTree(const fs::path& root)
{
    for (int f = 0; f < kFolders; ++f)
        for (const auto& e : fs::directory_iterator(root / ("folder" + std::to_string(f))))
            Paths.push_back(e.path().string());
    std::sort(Paths.begin(), Paths.end());
}

void BM_ReadData(benchmark::State& state)
{
    std::size_t sum = 0;
    bench::Timed(state, "ReadData", [&] {
        for (const auto& p : Paths) {
            mpegaudio::TMPEGAudio a;
            a.setFileName(p);
            sum += a.Info.BitRate + a.Info.SampleRate + a.Info.Mode + a.Info.Duration + a.Info.Title.size()
                + a.Info.Artist.size() + a.Info.Album.size() + a.Info.Year.size() + a.Info.Comment.size()
                + a.Info.Track + a.Info.Genre;
        }
    });
    benchmark::DoNotOptimize(sum);
}

void BM_TagLib(benchmark::State& state)
{
    std::size_t sum = 0;
    bench::Timed(state, "TagLib", [&] {
        for (const auto& p : Paths) {
            TagLib::MPEG::File f(p.c_str(), true, TagLib::AudioProperties::Fast);
            if (const auto* props = f.audioProperties())
                sum += props->bitrate() + props->sampleRate() + props->channels() + props->lengthInSeconds();
            if (const auto* tag = f.ID3v1Tag())
                sum += tag->title().size() + tag->artist().size() + tag->album().size() + tag->year()
                    + tag->comment().size() + tag->track() + tag->genre().size();
        }
    });
    benchmark::DoNotOptimize(sum);
}

void BM_Floor(benchmark::State& state)
{
    auto head = bench::AlignedBuffer(4096);
    unsigned char tail[128];
    std::size_t sum = 0;
    bench::Timed(state, "Floor", [&] {
        for (const auto& p : Paths) {
            const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            fstat(fd, &st);
            sum += static_cast<std::size_t>(pread(fd, head.get(), 4096, 0));
            sum += static_cast<std::size_t>(pread(fd, tail, 128, st.st_size - 128));
            close(fd);
        }
    });
    benchmark::DoNotOptimize(sum);
}

} // namespace

int main(int argc, char** argv)
{
    const char* keep = std::getenv("TRACKMILL_BENCH_TREE");
    fs::path root;
    if (keep && *keep) {
        root = keep;
    } else {
        char pattern[] = "/tmp/trackmill-bench-tree-XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        root = pattern;
    }
    if (!fs::exists(root / "folder0"))
        MakeTree(root);
    ListTree(root);
    if (Paths.size() != kFiles) {
        std::fprintf(stderr, "expected %d files under %s\n", kFiles, root.c_str());
        return 1;
    }

    for (auto* b : {benchmark::RegisterBenchmark("Floor", BM_Floor), benchmark::RegisterBenchmark("TagLib", BM_TagLib),
                    benchmark::RegisterBenchmark("ReadData", BM_ReadData)})
        b->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!(keep && *keep))
        fs::remove_all(root);
    bench::PrintRatio("ReadData / TagLib", "ReadData", "TagLib", 0.5);
    bench::PrintRatio("ReadData / floor", "ReadData", "Floor", 2.0);
    return 0;
}
