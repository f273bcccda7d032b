// The window's scan (FileMask "*.mp3", regular files, no sizes, the pump
// bound to a no-op) against `find DIR -iname '*.mp3'` (output to /dev/null,
// a whole process) on N empty *.mp3 files in folders of 1,000, built under
// a folder given on the command line (tmpfs or disk). Rounds alternate the
// two, and a scan that looks at every match (sizes totalled, as the scanner
// did before it took the kinds from the listing) runs in the same rounds.
// Prints each side's best and median and the ratios per round.
//
//   filescan_find_bench [FILES [ROUNDS [PARENT]]]     (100000 5 /tmp)
#include "filescan/FilesScn.h"

#include "platform/FileFacts.h"
#include "platform/Pump.h"

#include "FindRun.h"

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
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string MakeTree(const std::string& parent, int files)
{
    std::string pattern = parent + "/trackmill-find-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    const char* exts[] = {".mp3", ".MP3", ".Mp3", ".mp3"};
    std::string folder;
    for (int i = 0; i < files; ++i) {
        if (i % 1000 == 0) {
            folder = pattern + "/Album " + std::to_string(i / 1000);
            mkdir(folder.c_str(), 0755);
        }
        const std::string path = folder + "/" + std::to_string(i) + " Track title" + exts[i % 4];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            std::abort();
        close(fd);
    }
    return pattern;
}

double RunScan(const std::string& root, bool window, int& found)
{
    filescan::TFilesScan scan;
    scan.setScanDir(root);
    scan.setFileMask("*.mp3");
    scan.setScanOptions(filescan::soSpecifiedDir);
    scan.setAttributes(window ? platform::faArchive : 0);
    scan.setSizeNeeded(!window);
    const auto t0 = Clock::now();
    scan.Execute();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    found = scan.FilesCount();
    return s;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string parent = argc > 3 ? argv[3] : "/tmp";
    const std::string root = MakeTree(parent, files);
    auto previous = platform::SetPumpHook([] {});
    int found = 0, foundAll = 0;
    // One of each first (caches).
    benchsupport::RunFindIname(root);
    RunScan(root, true, found);
    RunScan(root, false, foundAll);
    std::vector<double> find, scan, scanAll, ratio, ratioAll;
    for (int r = 0; r < rounds; ++r) {
        find.push_back(benchsupport::RunFindIname(root));
        scan.push_back(RunScan(root, true, found));
        scanAll.push_back(RunScan(root, false, foundAll));
        ratio.push_back(scan.back() / find.back());
        ratioAll.push_back(scanAll.back() / find.back());
    }
    platform::SetPumpHook(previous);
    std::printf("%d empty files in folders of 1,000 under %s, %d rounds; found %d / %d\n", files, parent.c_str(),
                rounds, found, foundAll);
    const auto line = [](const char* name, const std::vector<double>& t) {
        std::printf("  %-44s best %8.1f ms  median %8.1f ms\n", name, *std::min_element(t.begin(), t.end()) * 1e3,
                    Median(t) * 1e3);
    };
    line("find -iname '*.mp3'", find);
    line("scan, the window's settings", scan);
    line("scan looking at every match (sizes)", scanAll);
    const auto range = [](const char* name, const std::vector<double>& v) {
        std::printf("  %-44s %.2f to %.2f (median %.2f)\n", name, *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()), Median(v));
    };
    range("ratio window's scan / find, per round", ratio);
    range("ratio scan with sizes / find, per round", ratioAll);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
