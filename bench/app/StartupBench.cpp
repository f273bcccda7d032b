// Time from the start of the program to its first painted window, on a
// private Xvfb (1024 x 768, openbox, a session bus of its own), median of
// `runs` starts; the peer is a Qt Widgets program that shows one blank
// window of the same size. The window is watched from outside: the time
// runs from just before the process is spawned until the X server holds a
// painted picture of its main window. Run by hand (see README.md).
#include "PlayerSession.h"

#include "tests/support/WindowShot.h"

#include <QGuiApplication>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the spawn to the painted window; -1 when it never came.
double StartToPaint(const std::string& program, const char* wmClass)
{
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    const QImage painted = windowshot::WaitForPaintedWindow(wmClass, pid, 15000, 1);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    playertest::StopProcess(pid, 3000);
    return painted.isNull() ? -1 : ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    playertest::Session session(true);
    if (!session.Ok) {
        std::fprintf(stderr, "session: %s\n", session.Error.c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);

    struct Program {
        const char* Name;
        std::string Path;
        const char* WmClass;
        std::vector<double> Times;
    };
    std::vector<Program> programs = {
        {"trackmill", TRACKMILL_PROGRAM, "trackmill", {}},
        {"blank Qt window (peer)", BLANK_WINDOW_PROGRAM, "app_bench_blank_window", {}},
    };
    // TRACKMILL_OTHER=PATH: another build of the program (an earlier one) in
    // the same interleaved rounds.
    if (const char* other = std::getenv("TRACKMILL_OTHER"); other && *other)
        programs.push_back({"trackmill (TRACKMILL_OTHER)", other, "trackmill", {}});
    // One start of each first (caches), then the runs, interleaved.
    for (auto& p : programs)
        StartToPaint(p.Path, p.WmClass);
    for (int i = 0; i < runs; ++i)
        for (auto& p : programs) {
            const double ms = StartToPaint(p.Path, p.WmClass);
            if (ms < 0) {
                std::fprintf(stderr, "%s: no painted window\n", p.Name);
                return 1;
            }
            p.Times.push_back(ms);
        }
    std::printf("start to first painted window, Xvfb 1024x768 with openbox, median of %d\n", runs);
    for (const auto& p : programs) {
        const auto [lo, hi] = std::minmax_element(p.Times.begin(), p.Times.end());
        std::printf("  %-24s %7.1f ms  (%.1f to %.1f)\n", p.Name, Median(p.Times), *lo, *hi);
    }
    std::printf("  ratio trackmill / peer     %.2f\n", Median(programs[0].Times) / Median(programs[1].Times));
    if (programs.size() > 2)
        std::printf("  ratio other / peer         %.2f\n", Median(programs[2].Times) / Median(programs[1].Times));
    return 0;
}
