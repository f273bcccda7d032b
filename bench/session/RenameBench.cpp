// Renaming 10,000 files into album folders: the run of a rename plan
// (session/RenameRun.h: folders made under the file's folder, moves that
// never replace) against a plain loop of mkdir(2) and rename(2) doing the
// same renames. Rounds interleaved, each on a fresh tree; best, worst and the
// ratio of the best times printed.
//
//   session_rename_bench [FILES] [ROUNDS]
//   session_rename_bench --make-tree DIR FILES   (tagged files for preview-bench.sh)
#include "session/RenameRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Synchsafe(std::uint32_t v)
{
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

std::string Frame(const char* id, const std::string& text)
{
    const std::string payload = "\x03" + text; // UTF-8
    return std::string(id) + Synchsafe(static_cast<std::uint32_t>(payload.size())) + std::string(2, '\0') + payload;
}

// A small tagged MP3: an ID3v2.4 tag, four MPEG frames, an ID3v1 block with
// the same texts.
std::string Mp3(int i)
{
    const std::string title = "Song " + std::to_string(i), album = "Album " + std::to_string(i % 100);
    const std::string track = std::to_string(i / 100 % 99 + 1);
    const std::string frames = Frame("TIT2", title) + Frame("TALB", album) + Frame("TRCK", track);
    std::string file = "ID3\x04" + std::string(2, '\0') + Synchsafe(static_cast<std::uint32_t>(frames.size())) + frames;
    for (int f = 0; f < 4; ++f)
        file += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, title.size(), title);
    v1.replace(63, album.size(), album);
    v1[126] = static_cast<char>(std::stoi(track));
    v1[127] = static_cast<char>(255);
    return file + v1;
}

void MakeTree(const std::string& dir, int files)
{
    fs::create_directories(dir);
    for (int i = 0; i < files; ++i) {
        const std::string path = dir + "/f" + std::to_string(i) + ".mp3";
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        const std::string bytes = Mp3(i);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::exit(1);
        ::close(fd);
    }
}

// The plan of "%ALB%/%TR,R,2,0% %T%" over the tree, made by hand so only
// the run is timed.
session::TPlan Plan(const std::string& dir, int files)
{
    session::TPlan plan;
    for (int i = 0; i < files; ++i) {
        session::TPlanRow row;
        row.Old = dir + "/f" + std::to_string(i) + ".mp3";
        char track[8];
        std::snprintf(track, sizeof track, "%02d", i / 100 % 99 + 1);
        row.New = dir + "/Album " + std::to_string(i % 100) + "/" + track + " Song " + std::to_string(i) + ".mp3";
        row.Folders = 1;
        plan.Rows.push_back(std::move(row));
    }
    return plan;
}

// The plain loop: the album folder (an existing one is fine), then the move.
void PlainLoop(const session::TPlan& plan)
{
    for (const session::TPlanRow& row : plan.Rows) {
        const std::string folder = row.New.substr(0, row.New.rfind('/'));
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            std::exit(1);
        if (::rename(row.Old.c_str(), row.New.c_str()) != 0)
            std::exit(1);
    }
}

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--make-tree") {
        MakeTree(argv[2], std::atoi(argv[3]));
        return 0;
    }
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    std::string scratch = (fs::temp_directory_path() / "trackmill-rename-bench-XXXXXX").string();
    if (!::mkdtemp(scratch.data()))
        return 1;
    std::vector<double> ours, plain;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const std::string dir = scratch + "/tree";
            fs::remove_all(dir);
            MakeTree(dir, files);
            const session::TPlan plan = Plan(dir, files);
            ::sync();
            const auto start = std::chrono::steady_clock::now();
            if ((side + round) % 2 == 0) {
                const auto record = session::RunPlan(plan);
                ours.push_back(Seconds(start));
                if (!record.Failures.empty() || record.Moves.size() != plan.Rows.size())
                    return 1;
            } else {
                PlainLoop(plan);
                plain.push_back(Seconds(start));
            }
        }
    }
    fs::remove_all(scratch);
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    std::printf("%d files into 100 album folders, %d rounds each, interleaved\n", files, rounds);
    std::printf("rename plan run: best %.1f ms, worst %.1f ms\n", ours.front() * 1e3, ours.back() * 1e3);
    std::printf("plain loop:      best %.1f ms, worst %.1f ms\n", plain.front() * 1e3, plain.back() * 1e3);
    std::printf("ratio of the best times: %.2f (medians: %.2f)\n", ours.front() / plain.front(),
                ours[ours.size() / 2] / plain[plain.size() / 2]);
    return 0;
}
