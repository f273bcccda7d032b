// ReadData over two trees of MP3 files (page cache warm), against TagLib
// reading the audio properties (Fast) and the ID3v1 tag of the same files,
// and against the floor: reading the first 4 KiB and the last 128 bytes of
// each file. Prints both ratios of the best times, per tree.
//
// The easy tree: 2,000 short files made once with lame (five kinds: CBR and
// VBR, MPEG-1 and MPEG-2, with and without ID3v2 before the audio) copied
// into 20 folders; TRACKMILL_BENCH_TREE keeps and reuses it. The realistic
// tree: bench/corpus/make-realistic-corpus.sh (3,000 files of 1 to 4.5 MB,
// tags and pictures, a quarter VBR); TRACKMILL_BENCH_CORPUS keeps and reuses
// it, otherwise it is built in a temporary folder and removed at the end.
//
// Before timing, every file's results are checked against TagLib's (see
// README.md); a mismatch makes the exit status 4.
#include "BenchSupport.h"

#include "mpegaudio/MPEGAudio.h"

#include <taglib/audioproperties.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr int kFolders = 20;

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

std::vector<std::string> ListTree(const fs::path& root)
{
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".mp3" && e.path().parent_path().filename() != "src")
            paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A Xing (VBR) or VBRI header in the first frame, from the file's bytes:
// looked for in the 200 bytes after the ID3v2 tags at the start (as the
// encoder writes it); the CBR form of the Xing header ("Info") does not count.
bool HasVbrHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::streamoff at = 0;
    unsigned char id3[10];
    while (in.seekg(at) && in.read(reinterpret_cast<char*>(id3), 10) && std::memcmp(id3, "ID3", 3) == 0)
        at += 10 + ((id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F))
            + ((id3[5] & 0x10) ? 10 : 0);
    in.clear();
    in.seekg(at);
    std::string head(200, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head.find("Xing") != std::string::npos || head.find("VBRI") != std::string::npos;
}

struct Tally {
    int Checked = 0, Failed = 0;
};

// ReadData's results against TagLib's: the sample rate and the presence of
// an ID3v1 tag; the bit rate (within 1 kbit/s, or 2 % of the average for a
// file with a VBR header) and the playing time (within 1 s; ReadData gives
// whole seconds cut down). Every file of both trees has a VBR header or a
// constant bit rate, so all are comparable; files with an ID3v2 tag are
// still counted apart in the table. Returns the number of mismatches.
int Check(const char* tree, const std::vector<std::string>& paths)
{
    enum { Rate, V1, BitRate, Duration, Checks };
    Tally plain[Checks], tagged[Checks];
    int vbr = 0, shown = 0;
    for (const auto& p : paths) {
        mpegaudio::TMPEGAudio a;
        a.setFileName(p);
        TagLib::MPEG::File f(p.c_str(), true, TagLib::AudioProperties::Fast);
        const auto* props = f.audioProperties();
        Tally* t = f.hasID3v2Tag() ? tagged : plain;
        const auto check = [&](int what, double ours, double peer, double tolerance) {
            static const char* const names[] = {"sample rate", "ID3v1 tag", "bit rate", "duration"};
            ++t[what].Checked;
            if (std::abs(ours - peer) <= tolerance)
                return;
            ++t[what].Failed;
            if (shown++ < 10)
                std::fprintf(stderr, "%s differs: ReadData %g, TagLib %g: %s\n", names[what], ours, peer, p.c_str());
        };
        check(V1, a.Info.Header == "TAG", f.hasID3v1Tag(), 0);
        check(Rate, a.Info.SampleRate, props ? props->sampleRate() : 0, 0);
        if (!props)
            continue;
        const bool variable = HasVbrHeader(p);
        vbr += variable;
        check(BitRate, a.Info.BitRate, props->bitrate(), variable ? 0.02 * props->bitrate() : 1);
        check(Duration, a.Info.Duration, props->lengthInMilliseconds() / 1000.0, 1.0);
    }
    std::printf("check of the %s tree, %zu files, against TagLib (checked / differing):\n", tree, paths.size());
    std::printf("                     without ID3v2   with ID3v2\n");
    const auto row = [&](const char* name, int what) {
        std::printf("  %-18s %6d / %-6d %6d / %d\n", name, plain[what].Checked, plain[what].Failed,
                    tagged[what].Checked, tagged[what].Failed);
    };
    row("sample rate", Rate);
    row("ID3v1 tag present", V1);
    row("bit rate", BitRate);
    row("duration", Duration);
    std::printf("  of them %d files with a VBR header (bit rate: the average, within 2 %%)\n", vbr);
    int failed = 0;
    for (int what = 0; what < Checks; ++what)
        failed += plain[what].Failed + tagged[what].Failed;
    return failed;
}

void ReadData(benchmark::State& state, const std::string& name, const std::vector<std::string>& paths)
{
    std::size_t sum = 0;
    bench::Timed(state, name, [&] {
        for (const auto& p : paths) {
            mpegaudio::TMPEGAudio a;
            a.setFileName(p);
            sum += a.Info.BitRate + a.Info.SampleRate + a.Info.Mode + a.Info.Duration + a.Info.Title.size()
                + a.Info.Artist.size() + a.Info.Album.size() + a.Info.Year.size() + a.Info.Comment.size()
                + a.Info.Track + a.Info.Genre;
        }
    });
    benchmark::DoNotOptimize(sum);
}

void TagLibRead(benchmark::State& state, const std::string& name, const std::vector<std::string>& paths)
{
    std::size_t sum = 0;
    bench::Timed(state, name, [&] {
        for (const auto& p : paths) {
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

void Floor(benchmark::State& state, const std::string& name, const std::vector<std::string>& paths)
{
    auto head = bench::AlignedBuffer(4096);
    unsigned char tail[128];
    std::size_t sum = 0;
    bench::Timed(state, name, [&] {
        for (const auto& p : paths) {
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

// The folder named by `variable`, kept; else a new temporary one, removed at the end.
struct TreeRoot {
    fs::path Path;
    bool Keep = false;
    explicit TreeRoot(const char* variable)
    {
        const char* named = std::getenv(variable);
        Keep = named && *named;
        if (Keep) {
            Path = named;
            return;
        }
        char pattern[] = "/tmp/trackmill-bench-tree-XXXXXX";
        if (mkdtemp(pattern))
            Path = pattern;
    }
    ~TreeRoot()
    {
        if (!Keep && !Path.empty())
            fs::remove_all(Path);
    }
};

} // namespace

int main(int argc, char** argv)
{
    TreeRoot easy("TRACKMILL_BENCH_TREE"), realistic("TRACKMILL_BENCH_CORPUS");
    if (easy.Path.empty() || realistic.Path.empty())
        return 1;
    if (!fs::exists(easy.Path / "folder0"))
        MakeTree(easy.Path);
    // The script keeps a finished corpus and refuses a folder holding anything else.
    const std::string make = "'" TRACKMILL_CORPUS_SCRIPT "' '" + realistic.Path.string() + "' >&2";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "the corpus was not made: %s\n", make.c_str());
        return 1;
    }
    const std::vector<std::string> easyPaths = ListTree(easy.Path), realPaths = ListTree(realistic.Path);
    if (easyPaths.size() != kFiles) {
        std::fprintf(stderr, "expected %d files under %s\n", kFiles, easy.Path.c_str());
        return 1;
    }
    const int mismatches = Check("easy", easyPaths) + Check("realistic", realPaths);

    const struct {
        const char* Tree;
        const std::vector<std::string>& Paths;
    } trees[] = {{"easy", easyPaths}, {"realistic", realPaths}};
    for (const auto& t : trees) {
        const std::string tree = t.Tree;
        const auto& paths = t.Paths;
        for (auto* b : {
                 benchmark::RegisterBenchmark(("Floor/" + tree).c_str(),
                                              [=, &paths](benchmark::State& s) { Floor(s, "Floor/" + tree, paths); }),
                 benchmark::RegisterBenchmark(("TagLib/" + tree).c_str(),
                                              [=, &paths](benchmark::State& s) { TagLibRead(s, "TagLib/" + tree, paths); }),
                 benchmark::RegisterBenchmark(("ReadData/" + tree).c_str(),
                                              [=, &paths](benchmark::State& s) { ReadData(s, "ReadData/" + tree, paths); })})
            b->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& t : trees) {
        const std::string tree = t.Tree;
        std::printf("%s tree, %zu files:\n", t.Tree, t.Paths.size());
        bench::PrintRatio("ReadData / TagLib", "ReadData/" + tree, "TagLib/" + tree, 0.5);
        bench::PrintRatio("ReadData / floor", "ReadData/" + tree, "Floor/" + tree, 2.0);
    }
    if (mismatches != 0)
        std::printf("%d results differ from TagLib's (see above)\n", mismatches);
    return mismatches != 0 ? 4 : 0;
}
