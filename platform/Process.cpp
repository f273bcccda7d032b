/*
 * Starts programs with posix_spawn, directly from an argument list, and follows how they end.
 * RunCapture waits for its child itself, while detached children go to a background thread that
 * stores their wait status in a map under ExitedLock, where DetachedExitStatus looks it up.
 * ShellOpen does both: it polls first and hands the child over once its time is up. A child must
 * have a single waiter at a time, since waitpid gives its status out once.
 */
#include "platform/Process.h"

#include "platform/Pump.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {

namespace {
std::function<int(const std::string&)>& ShellHook()
{
    static std::function<int(const std::string&)> hook;
    return hook;
}

// The pointers borrow the strings' memory, so program and args must outlive the array. The closing
// null marks its end for posix_spawn.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Spawns with standard input and error on /dev/null and standard output on
// `outFd` (or /dev/null when -1).
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int outFd, bool newSession,
            const std::string& workingDir = {}, int* error = nullptr)
{
    // Resolving the name first lets a missing program be reported as ENOENT without creating a
    // process.
    const std::string path = FindOnPath(program);
    if (path.empty()) {
        if (error)
            *error = ENOENT;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // A child inherits blocked and ignored signals across exec. It therefore starts with an empty
    // mask and with SIGPIPE and SIGCHLD at their default action, whatever this process has set.
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t deflt;
    sigemptyset(&deflt);
    sigaddset(&deflt, SIGPIPE);
    sigaddset(&deflt, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &deflt);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    auto argv = Argv(path, args);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so rc is passed on and errno is not read.
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 && error)
        *error = rc;
    return rc == 0 ? pid : -1;
}

// Wait statuses of detached children that have ended, by process id.
std::mutex ExitedLock;
// Hold ExitedLock while using the map, as the background threads write to it.
std::map<pid_t, int>& Exited()
{
    static std::map<pid_t, int> exited;
    return exited;
}

// Uses one thread per child, blocked until that child ends, so no zombie is left. The caller must
// not wait for the pid afterwards.
void ReapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> hold(ExitedLock);
        Exited()[pid] = status;
    }).detach();
}

using Clock = std::chrono::steady_clock;

// Longest wait of RunCapture between two rounds of the window's messages.
constexpr long long PumpEveryMs = 20;

} // namespace

std::string FindOnPath(std::string_view program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string_view::npos) {
        const std::string p(program);
        return access(p.c_str(), X_OK) == 0 ? p : std::string();
    }
    const char* env = std::getenv("PATH");
    std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = path.find(':');
        std::string dir(path.substr(0, colon));
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + std::string(program);
        struct stat st;
        // Folders can pass the X_OK test too, so the candidate must also be a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            break;
        path.remove_prefix(colon + 1);
    }
    return {};
}

pid_t SpawnDetached(const std::string& program, const std::vector<std::string>& args)
{
    const pid_t pid = Spawn(program, args, -1, true);
    if (pid > 0)
        ReapInBackground(pid);
    return pid;
}

pid_t SpawnCommand(const std::vector<std::string>& arguments, const std::string& workingDir, int& error)
{
    error = 0;
    if (arguments.empty() || arguments.front().empty()) {
        error = ENOENT;
        return -1;
    }
    {
        // Clearing has to come before the spawn: done afterwards, it could wipe the status of a
        // child that ended at once. It also drops the statuses of earlier children, so read those
        // before starting the next command.
        std::lock_guard<std::mutex> hold(ExitedLock);
        Exited().clear(); // ids of old children may come again
    }
    const std::vector<std::string> args(arguments.begin() + 1, arguments.end());
    const pid_t pid = Spawn(arguments.front(), args, -1, true, workingDir, &error);
    if (pid > 0)
        ReapInBackground(pid);
    return pid;
}

// The value is the raw wait status, to be read with WIFEXITED and WEXITSTATUS. It stays stored, so
// asking again is possible.
std::optional<int> DetachedExitStatus(pid_t pid)
{
    std::lock_guard<std::mutex> hold(ExitedLock);
    auto it = Exited().find(pid);
    if (it == Exited().end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> RunCapture(const std::string& program, const std::vector<std::string>& args, int timeoutMs)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = Spawn(program, args, fds[1], false);
    // The parent's copy of the write end must go, or read would not see the end of the output when
    // the child exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        // Recomputed in each round, so interrupted polls and time spent on window messages count
        // towards the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, PumpEveryMs)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            break;
        if (r == 0) {
            PumpMessages(); // the window goes on while the program runs
            continue;
        }
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    // Closed before the wait, so that a child still writing gets an error instead of blocking on a
    // full pipe.
    close(fds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

int ShellOpen(const std::string& target)
{
    if (auto& hook = ShellHook())
        return hook(target);
    const pid_t pid = Spawn("xdg-open", {target}, -1, true);
    if (pid < 0)
        return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (!WIFEXITED(status))
                return 0;
            switch (WEXITSTATUS(status)) {
            case 0: return 42;
            case 2: return 2;
            case 3:
            case 4: return 31;
            default: return WEXITSTATUS(status);
            }
        }
        // The child can no longer be waited for, so its exit status is unknown; since the spawn
        // itself worked, this counts as success.
        if (r < 0 && errno != EINTR)
            return 42;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // From here the background thread is the child's only waiter, so the polling above must be
    // over.
    ReapInBackground(pid); // the handler runs in the foreground: it started
    return 42;
}

std::function<int(const std::string&)> SetShellOpenHook(std::function<int(const std::string&)> hook)
{
    auto previous = std::move(ShellHook());
    ShellHook() = std::move(hook);
    return previous;
}

} // namespace platform
