// TFilesScan::Execute against find(1) on the same generated tree, in one
// run: 5,000 folders and 95,000 files (100,000 entries), four in five named
// *.mp3 in mixed case. The pump hook is bound to a no-op, as the window binds
// it to its event loop. find is a process of its own: its start (the same
// command on an empty folder) is measured alone and taken off its best time.
// At the end the ratio of the best times is printed.
//
//   filescan_bench [--benchmark_repetitions=N]
#include "filescan/FilesScn.h"

#include "platform/Pump.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

extern char** environ;

namespace {

constexpr int Folders = 5000;
constexpr int Entries = 100000;

std::string TreeRoot;
double BestScan = 1e30, BestFind = 1e30, BestFindEmpty = 1e30;
std::string EmptyRoot;
int FoundByScan = 0;

void MakeTree()
{
    char pattern[] = "/tmp/trackmill-bench-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    TreeRoot = pattern;
    std::mt19937 rng(42);
    const char* exts[] = {".mp3", ".MP3", ".Mp3", ".mp3", ".jpg"};
    // 50 top folders of 99 subfolders each: 5,000 folders with the root.
    std::vector<std::string> dirs{TreeRoot};
    for (int t = 0; t < 50; ++t) {
        const std::string top = TreeRoot + "/Artist " + std::to_string(t);
        mkdir(top.c_str(), 0755);
        dirs.push_back(top);
        for (int a = 0; a < 99 && static_cast<int>(dirs.size()) < Folders; ++a) {
            const std::string album = top + "/Album " + std::to_string(a);
            mkdir(album.c_str(), 0755);
            dirs.push_back(album);
        }
    }
    const int files = Entries - (Folders - 1);
    for (int i = 0; i < files; ++i) {
        const std::string& dir = dirs[static_cast<std::size_t>(i) % dirs.size()];
        const std::string path = dir + "/" + std::to_string(i) + " Track title" + exts[rng() % 5];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(1000000 + rng() % 9000000)) != 0)
            std::abort();
        close(fd);
    }
}

void BM_Execute(benchmark::State& state)
{
    filescan::TFilesScan scan;
    scan.setScanDir(TreeRoot);
    scan.setFileMask("*.mp3");
    scan.setAttributes(0);
    scan.setScanOptions(filescan::soSpecifiedDir);
    auto previous = platform::SetPumpHook([] {});
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scan.Execute();
        BestScan = std::min(BestScan, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(scan.FilesList().data());
    }
    platform::SetPumpHook(previous);
    state.counters["files"] = scan.FilesCount();
    FoundByScan = scan.FilesCount();
}

// One run of find over `root`, output to /dev/null; its wall time.
double RunFind(const std::string& dir)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string root = dir;
    char find[] = "find", iname[] = "-iname", mask[] = "*.mp3", printf_[] = "-printf", format[] = "%s %p\n";
    char* argv[] = {find, root.data(), iname, mask, printf_, format, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0)
        std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

void BM_Find(benchmark::State& state)
{
    for (auto _ : state)
        BestFind = std::min(BestFind, RunFind(TreeRoot));
}

// The same command on an empty folder: the cost of starting find.
void BM_FindEmptyStart(benchmark::State& state)
{
    for (auto _ : state)
        BestFindEmpty = std::min(BestFindEmpty, RunFind(EmptyRoot));
}

} // namespace

BENCHMARK(BM_FindEmptyStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    MakeTree();
    EmptyRoot = TreeRoot + "-empty";
    mkdir(EmptyRoot.c_str(), 0755);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both must have found the same entries.
    const std::string count = "find '" + TreeRoot + "' -iname '*.mp3' -printf '%s %p\\n' | wc -l";
    long found = -1;
    if (FILE* p = popen(count.c_str(), "r")) {
        if (std::fscanf(p, "%ld", &found) != 1)
            found = -1;
        pclose(p);
    }
    std::printf("find lists %ld entries, Execute %d\n", found, FoundByScan);
    const double findWork = BestFind - BestFindEmpty;
    std::printf("best Execute %.1f ms, best find %.1f ms less its empty start %.1f ms = %.1f ms\n", BestScan * 1e3,
                BestFind * 1e3, BestFindEmpty * 1e3, findWork * 1e3);
    std::printf("ratio Execute/find %.2f (goal <= 1.20)\n", BestScan / findWork);
    std::error_code ec;
    std::filesystem::remove_all(TreeRoot, ec);
    std::filesystem::remove_all(EmptyRoot, ec);
    return 0;
}
