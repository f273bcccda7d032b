// Benchmarks of the main window, driving the real window offscreen; run by
// hand (see README.md). Compares in one run:
//   - Calculate and Build over 2,000 MP3 files against trackmill-info over
//     the same files (one process, all files as arguments);
//   - loading a folder tree of 100,000 entries into the list against the
//     scanner alone (same settings, pump bound to the event loop), with the
//     longest pause of the event loop during the load and the peak memory.
#include "BestOf.h"
#include "bench/filescan/FindRun.h"
#include "app/EventPump.h"
#include "app/Unit1.h"
#include "Form1Parts.h"
#include "platform/Pump.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best of `runs` timings of `work`.
using benchsupport::Best;

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An MP3 file of 40 frames at 128 kbit/s with a tag, about 17 KB.
std::string Mp3Bytes(int n)
{
    std::string bytes(40 * 417, '\0');
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 417) {
        bytes[at] = '\xFF';
        bytes[at + 1] = '\xFB';
        bytes[at + 2] = '\x90';
        bytes[at + 3] = '\x64';
    }
    std::string tag = "TAG";
    std::string title = "Title " + std::to_string(n);
    title.resize(30, '\0');
    std::string artist = "Artist";
    artist.resize(30, '\0');
    tag += title + artist + std::string(30, '\0') + "2001" + std::string(30, '\0');
    tag += '\x11';
    return bytes + tag;
}

int RunPeer(const std::string& program, const std::vector<std::string>& files)
{
    std::vector<char*> argv;
    std::string self = program, opt = "-t", templ = "%T% %DT%";
    argv.push_back(self.data());
    argv.push_back(opt.data());
    argv.push_back(templ.data());
    for (const std::string& f : files)
        argv.push_back(const_cast<char*>(f.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); // the usage text of an empty start
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

long PeakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A tree of `count` empty "*.mp3" files, 1,000 to a folder, paths of about
// 60 bytes; made with plain system calls (a million files take a while).
void MakeLargeTree(const fs::path& tree, int count)
{
    for (int i = 0; i < count; ++i) {
        const fs::path folder = tree / ("folder " + std::to_string(i / 1000));
        if (i % 1000 == 0)
            fs::create_directories(folder);
        const std::string path = (folder / ("song " + std::to_string(1000000 + i) + ".mp3")).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
}

// The large-list run, in a process of its own so its peak memory is its
// own: loading `count` entries into the empty window against the scanner
// alone, the longest pause of the event loop, and the peak memory above the
// empty window's per listed entry.
int RunLarge(int count, const char* keep)
{
    // With a folder given the tree is kept there (and made only once).
    const fs::path root = keep ? fs::path(keep) : fs::temp_directory_path() / ("trackmill-app-bench-" + std::to_string(getpid()));
    const fs::path tree = root / "big";
    testsupport::ScriptedDialogs dialogs;
    platform::SetPumpHook(ThrottledEventPump());
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();
    QCoreApplication::processEvents();
    const auto made = Clock::now();
    if (!keep || !fs::exists(tree))
        MakeLargeTree(tree, count);
    const double making = Seconds(Clock::now() - made);
    std::size_t pathBytes = 0;
    {
        filescan::TFilesScan probe;
        probe.setFileMask("*.mp3");
        probe.setScanDir((tree / "folder 0").string());
        probe.setScanOptions(filescan::soSpecifiedDir);
        probe.setProcessMsg(false);
        probe.Execute();
        for (const std::string& p : probe.FilesList())
            pathBytes += p.size();
        pathBytes /= std::max<std::size_t>(1, probe.FilesList().size());
    }
    {
        // One walk without a list first, so the load and the scanner alone
        // both meet a warm cache (and the peak memory stays the window's).
        filescan::TFilesScan warm;
        warm.setFileMask("*.mp3");
        warm.setAttributes(0);
        warm.setScanDir(tree.string());
        warm.setScanOptions(filescan::soSpecifiedDir);
        warm.setBuildList(false);
        warm.setProcessMsg(false);
        warm.Execute();
    }
    QCoreApplication::processEvents();
    const long emptyKiB = PeakMemoryKiB();

    double longestPause = 0;
    Clock::time_point last, longestAt;
    // The program's pump (ThrottledEventPump's rule), timing the waits of
    // the event loop between two of its runs.
    platform::SetPumpHook([&] {
        const auto now = Clock::now();
        if (now - last < PumpInterval)
            return;
        if (Seconds(now - last) > longestPause) {
            longestPause = Seconds(now - last);
            longestAt = now;
        }
        QCoreApplication::processEvents();
        last = Clock::now();
    });
    dialogs.Folders = {tree.string()};
    const auto start = Clock::now();
    last = start;
    parts.ScanDirClick(&form);
    const auto end = Clock::now();
    if (Seconds(end - last) > longestPause) {
        longestPause = Seconds(end - last);
        longestAt = end;
    }
    parts.ListBox1->repaint();
    const double load = Seconds(end - start);
    const long peakKiB = PeakMemoryKiB();
    const int listed = parts.ListBox1->Count();
    const std::string countText = parts.CountLbl->text().toStdString();
    platform::SetPumpHook(ThrottledEventPump());

    // The scanner alone, with the window's settings and the same pump, once
    // the list is empty again.
    parts.ListBox1->Clear();
    filescan::TFilesScan scanner;
    scanner.setFileMask("*.mp3");
    scanner.setAttributes(0);
    scanner.setSizeNeeded(false);
    scanner.setScanOptions(filescan::soSpecifiedDir);
    scanner.setScanDir(tree.string());
    const double scanAlone = Best(1, [&] { scanner.Execute(); });

    // The load to "Found N files" against find -iname '*.mp3' (a whole
    // process, output to /dev/null), alternating, the list emptied before
    // each load.
    std::vector<double> findTimes, loadTimes;
    for (int round = 0; round < 3; ++round) {
        findTimes.push_back(benchsupport::RunFindIname(tree.string()));
        parts.ListBox1->Clear();
        QCoreApplication::processEvents();
        dialogs.Folders = {tree.string()};
        const auto t0 = Clock::now();
        parts.ScanDirClick(&form);
        loadTimes.push_back(Seconds(Clock::now() - t0));
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < findTimes.size(); ++i)
        ratios.push_back(loadTimes[i] / findTimes[i]);

    const double perEntry = (peakKiB - emptyKiB) * 1024.0 / std::max(1, listed);
    std::printf("%d entries of %zu-byte paths, %d in the list (%s); tree made in %.1f s\n", count, pathBytes,
                listed, countText.c_str(), making);
    std::printf("  scanner alone      %8.1f ms\n", scanAlone * 1000);
    std::printf("  folder load        %8.1f ms   %.2fx the scanner (goal <= 2)\n", load * 1000, load / scanAlone);
    std::printf("  find -iname        %8.1f ms   best of 3; the loads in the same rounds %.1f ms\n",
                *std::min_element(findTimes.begin(), findTimes.end()) * 1000,
                *std::min_element(loadTimes.begin(), loadTimes.end()) * 1000);
    std::printf("  load / find        %.2f to %.2f per round (goal <= 1.5)\n",
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  longest pause      %8.1f ms   (goal < 50), ending %.1f s into the load\n", longestPause * 1000,
                Seconds(longestAt - start));
    std::printf("  peak memory        %8.1f MB above the empty window's %.1f MB: %.0f bytes per entry (goal <= 200)\n",
                (peakKiB - emptyKiB) / 1024.0, emptyKiB / 1024.0, perEntry);

    platform::SetPumpHook({});
    std::error_code ec;
    if (!keep)
        fs::remove_all(root, ec);
    const bool met = load / scanAlone <= 2 && longestPause < 0.050 && perEntry <= 200;
    return met ? 0 : 3;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // app_bench --large [N [FOLDER]]: the large-list run alone (1,000,000
    // entries), its tree kept in FOLDER when one is given.
    if (argc > 1 && std::string(argv[1]) == "--large")
        return RunLarge(argc > 2 ? std::atoi(argv[2]) : 1000000, argc > 3 ? argv[3] : nullptr);
    const std::string peer = argc > 1 ? argv[1] : TRACKMILL_INFO;
    const fs::path root = fs::temp_directory_path() / ("trackmill-app-bench-" + std::to_string(getpid()));
    fs::create_directories(root);

    testsupport::ScriptedDialogs dialogs;
    platform::SetPumpHook(ThrottledEventPump());
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();

    // ---- 2,000 MP3 files ----------------------------------------------------
    std::vector<std::string> files;
    fs::create_directories(root / "mp3");
    for (int i = 0; i < 2000; ++i) {
        const fs::path path = root / "mp3" / ("track " + std::to_string(i) + ".mp3");
        WriteBytes(path, Mp3Bytes(i));
        files.push_back(path.string());
    }
    parts.ListBox1->Assign(files);
    // The peer is a process of its own: its start (no file, the usage text)
    // is measured alone and taken off its time; the window's commands run here.
    const double peerStart = Best(20, [&] { RunPeer(peer, {}); });
    const double peerTime = Best(5, [&] { RunPeer(peer, files); }) - peerStart;
    const double calculate = Best(5, [&] { parts.CalculateBtn->click(); });
    const std::string totals = parts.CountLbl->text().toStdString();
    const double build = Best(5, [&] {
        dialogs.SaveFiles = {(root / "list.m3u").string()};
        parts.Build1Click(&form);
    });

    // ---- 100,000 entries -------------------------------------------------------
    // 1,000 folders of 99 files (four in five "*.mp3"), empty files.
    const fs::path tree = root / "tree";
    int entries = 0;
    for (int d = 0; d < 1000; ++d) {
        const fs::path folder = tree / ("folder " + std::to_string(d / 100)) / ("sub " + std::to_string(d));
        fs::create_directories(folder);
        ++entries;
        for (int f = 0; f < 99; ++f, ++entries)
            std::ofstream(folder / ("song " + std::to_string(f) + (f % 5 == 4 ? ".ogg" : ".mp3")));
    }

    filescan::TFilesScan scanner;
    scanner.setFileMask("*.mp3");
    scanner.setAttributes(0);
    scanner.setSizeNeeded(false);
    scanner.setScanOptions(filescan::soSpecifiedDir);
    scanner.setScanDir(tree.string());
    std::size_t found = 0;
    scanner.OnEndProcess = [&](filescan::TFilesScan*, const std::vector<std::string>& list, std::int32_t,
                               std::int32_t) { found = list.size(); };
    const double scanAlone = Best(3, [&] { scanner.Execute(); });

    // The longest pause of the event loop: the longest time between two
    // pumps, or between the command's start or end and the nearest pump.
    double longestPause = 0;
    Clock::time_point last;
    platform::SetPumpHook([&] {
        const auto now = Clock::now();
        if (now - last < PumpInterval) // the program's pump: ThrottledEventPump
            return;
        longestPause = std::max(longestPause, Seconds(now - last));
        QCoreApplication::processEvents();
        last = Clock::now();
    });
    const double load = Best(3, [&] {
        dialogs.Folders = {tree.string()};
        last = Clock::now();
        parts.ScanDirClick(&form);
        longestPause = std::max(longestPause, Seconds(Clock::now() - last));
    });
    platform::SetPumpHook(ThrottledEventPump());
    const long peakKiB = PeakMemoryKiB();
    const int listed = parts.ListBox1->Count();
    const std::string countText = parts.CountLbl->text().toStdString();

    // Replacing 100,000 entries of the shown list at once, as the end of a
    // scan does (and painting it).
    std::vector<std::string> hundredThousand;
    for (int i = 0; i < 100000; ++i)
        hundredThousand.push_back((tree / ("folder " + std::to_string(i % 10)) / ("song " + std::to_string(i) + ".mp3")).string());
    const double replace = Best(5, [&] {
        parts.ListBox1->Assign(hundredThousand);
        parts.ListBox1->repaint();
    });

    std::printf("2,000 MP3 files (%s)\n", totals.c_str());
    std::printf("  trackmill-info     %8.1f ms   (after its empty start of %.1f ms)\n", peerTime * 1000,
                peerStart * 1000);
    std::printf("  Calculate          %8.1f ms   %.2fx trackmill-info (goal <= 1.5)\n", calculate * 1000,
                calculate / peerTime);
    std::printf("  Build              %8.1f ms   %.2fx trackmill-info (goal <= 1.5)\n", build * 1000, build / peerTime);
    std::printf("%d entries, %zu listed (%d in the list, %s)\n", entries, found, listed, countText.c_str());
    std::printf("  scanner alone      %8.1f ms\n", scanAlone * 1000);
    std::printf("  folder load        %8.1f ms   %.2fx the scanner (goal <= 2)\n", load * 1000, load / scanAlone);
    std::printf("  longest pause      %8.1f ms   (goal < 50)\n", longestPause * 1000);
    std::printf("  peak memory        %8.1f MB   (goal < 150)\n", peakKiB / 1024.0);
    std::printf("  replacing 100,000 shown entries %.1f ms\n", replace * 1000);

    parts.ListBox1->Clear();
    platform::SetPumpHook({});
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
