// A private desktop session for tests that drive a real player: its own
// HOME and XDG_RUNTIME_DIR (0700), a session bus (dbus-daemon --fork), and
// on request an X server (Xvfb on a free display) with a window manager
// (openbox) and a bus that also admits one other user (a player that
// refuses to run as root). Everything started here is stopped by the destructor, also
// when a test fails; children get SIGKILL if this process dies first.
#pragma once

#include "TempDir.h"
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace playertest {

using Clock = std::chrono::steady_clock;

// Polls `done` every 10 ms (running `pump` between polls) until it holds or
// `timeoutMs` pass; the last answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& pump = {})
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Whether the process has ended (reaped, a zombie, or never there).
inline bool ProcessGone(pid_t pid)
{
    if (pid <= 0)
        return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// SIGTERM, then SIGKILL after `graceMs`; waits (bounded) for the end.
inline void StopProcess(pid_t pid, int graceMs = 2000)
{
    if (pid <= 0 || ProcessGone(pid))
        return;
    kill(pid, SIGTERM);
    if (!WaitUntil([&] { return ProcessGone(pid); }, graceMs)) {
        kill(pid, SIGKILL);
        WaitUntil([&] { return ProcessGone(pid); }, 2000);
    }
}

// A child process: started without a shell, standard input from
// /dev/null, output to `log` (standard output to `stdoutFd` instead when
// it is not -1); `fd3` (if not -1) becomes its descriptor 3.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    bool Start(const std::vector<std::string>& argv, const std::string& log, int fd3 = -1, int stdoutFd = -1)
    {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const pid_t parent = getpid();
        FPid = fork();
        if (FPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (stdoutFd >= 0)
                dup2(stdoutFd, 1);
            if (fd3 >= 0) {
                if (fd3 == 3)
                    fcntl(3, F_SETFD, 0);
                else
                    dup2(fd3, 3);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (out >= 0)
            close(out);
        return FPid > 0;
    }
    void Stop(int graceMs = 2000)
    {
        StopProcess(FPid, graceMs);
        FPid = -1;
    }
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
};

// Reads from `fd` until `lines` newline-terminated lines arrived, EOF, or
// the bound passed.
inline std::string ReadLines(int fd, int lines, int timeoutMs)
{
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[256];
    while (std::count(text.begin(), text.end(), '\n') < lines) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

class Session {
public:
    // `alsoAdmit`: a user name the bus lets in besides this process's own.
    explicit Session(bool withX, const std::string& alsoAdmit = {})
    {
        // Orphans of our children (the forked bus daemon) become ours to reap.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        Home = FDir / "home";
        Runtime = FDir / "run";
        std::filesystem::create_directories(Home + "/.config");
        std::filesystem::create_directories(Home + "/.local/share");
        mkdir(Runtime.c_str(), 0700);
        chmod(Runtime.c_str(), 0700);
        setenv("HOME", Home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (Home + "/.cache").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("PULSE_SERVER");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!StartBus(alsoAdmit))
            return;
        if (withX && !StartX())
            return;
        Ok = true;
    }
    ~Session()
    {
        for (pid_t pid : Extra)
            StopProcess(pid);
        FOpenbox.Stop();
        FXvfb.Stop();
        StopProcess(BusPid);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string Path(const std::string& name) const { return FDir / name; }
    // Also stopped at the end (players started by the code under test).
    void Adopt(pid_t pid) { Extra.push_back(pid); }

    bool Ok = false;
    std::string Error;
    std::string Home, Runtime, BusAddress, Display;
    pid_t BusPid = -1;

private:
    bool StartBus(const std::string& alsoAdmit)
    {
        std::string config = "--session";
        if (!alsoAdmit.empty()) {
            // The session bus's own configuration; naming users replaces its
            // rule of "the daemon's own user only", hence both.
            const passwd* self = getpwuid(getuid());
            if (!self)
                return Fail("this process's user has no name");
            testsupport::WriteFile(Path("bus.conf"),
                                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                   "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
                                   "  <policy context=\"default\"><allow user=\"" +
                                       std::string(self->pw_name) + "\"/><allow user=\"" + alsoAdmit +
                                       "\"/></policy>\n</busconfig>\n");
            config = "--config-file=" + Path("bus.conf");
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return Fail("pipe");
        Child launcher;
        // The address, then the pid, on standard output.
        launcher.Start({"dbus-daemon", config, "--fork", "--print-address=1", "--print-pid=1"},
                       Path("dbus.log"), -1, fds[1]);
        close(fds[1]);
        const std::string text = ReadLines(fds[0], 2, 15000);
        close(fds[0]);
        launcher.Stop(3000); // the launcher exits once the daemon runs
        const auto nl = text.find('\n');
        if (nl == std::string::npos)
            return Fail("dbus-daemon printed no address: " + text);
        BusAddress = text.substr(0, nl);
        BusPid = std::atoi(text.c_str() + nl + 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", BusAddress.c_str(), 1);
        return true;
    }
    bool StartX()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return Fail("pipe");
        FXvfb.Start({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    Path("xvfb.log"), fds[1]);
        close(fds[1]);
        const std::string number = ReadLines(fds[0], 1, 10000);
        close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos)
            return Fail("Xvfb reported no display");
        Display = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", Display.c_str(), 1);
        FOpenbox.Start({"openbox", "--sm-disable"}, Path("openbox.log"));
        // Running once it has set its EWMH check window on the root (slow to
        // come on a loaded machine: the bounds are generous).
        const bool wm = WaitUntil([] { return !RootProperty("_NET_SUPPORTING_WM_CHECK").empty(); }, 15000, {});
        return wm || Fail("openbox did not start");
    }
    bool Fail(std::string why)
    {
        Error = std::move(why);
        return false;
    }

public:
    // xprop's text of a property of the root window ("" when unset).
    static std::string RootProperty(const std::string& name);

private:
    testsupport::TempDir FDir;
    Child FXvfb, FOpenbox;
    std::vector<pid_t> Extra;
};

// xprop's answer for a property of a window ("" when unset or on failure).
inline std::string XProperty(const std::string& window, const std::string& name)
{
    std::vector<std::string> args = window == "root" ? std::vector<std::string>{"-root", name}
                                                     : std::vector<std::string>{"-id", window, name};
    const auto out = platform::RunCapture("xprop", args, 3000);
    if (!out || out->find("not found") != std::string::npos || out->find("no such") != std::string::npos)
        return {};
    return *out;
}

inline std::string Session::RootProperty(const std::string& name) { return XProperty("root", name); }

// The client windows the window manager lists, as "0x..." ids.
inline std::vector<std::string> ClientWindows()
{
    std::vector<std::string> ids;
    const std::string list = XProperty("root", "_NET_CLIENT_LIST");
    for (auto p = list.find("0x"); p != std::string::npos; p = list.find("0x", p + 2)) {
        auto e = list.find_first_of(", \n", p);
        ids.push_back(list.substr(p, e == std::string::npos ? std::string::npos : e - p));
    }
    return ids;
}

} // namespace playertest
