// Runs a program for a test: no shell, standard output and standard error
// collected in a file or read from a pseudo-terminal, a hard time limit.
#pragma once

#include "TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

struct RunResult {
    int status = -1;
    std::string output; // standard output and standard error together
};

// Waits at most 30 seconds for the program to end, running `whileWaiting`
// (or sleeping 5 ms) between looks; kills it after that and returns false.
inline bool WaitFor(pid_t pid, int& status, const std::function<void()>& whileWaiting = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        if (whileWaiting)
            whileWaiting();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts argv[0] (looked up on PATH) with the given file actions.
inline bool Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions, pid_t& pid)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
}

// Runs a program (looked up on PATH, no shell), at most 30 seconds.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    RunResult r;
    if (!Spawn(argv, actions, pid)) {
        r.output = "cannot start " + argv[0];
        return r;
    }
    int status = 0;
    if (!WaitFor(pid, status)) {
        r.output = argv[0] + " timed out";
        return r;
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = ReadFile(outputFile);
    return r;
}

// Runs a program with standard output and standard error on a new
// pseudo-terminal in raw mode (no CR added before line feeds), as a user
// sees it in a terminal window; returns what the terminal received.
inline RunResult RunOnTerminal(const std::vector<std::string>& argv)
{
    RunResult r;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        r.output = "no pseudo-terminal";
        return r;
    }
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    pid_t pid;
    const bool spawned = Spawn(argv, actions, pid);
    close(slave);
    if (!spawned) {
        close(master);
        r.output = "cannot start " + argv[0];
        return r;
    }
    // Read while the program runs (a full terminal would stop it), then the rest.
    auto drain = [&](int timeoutMs) {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, timeoutMs) > 0) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                return;
            r.output.append(buffer, static_cast<std::size_t>(got));
        }
    };
    int status = 0;
    const bool ended = WaitFor(pid, status, [&] { drain(5); });
    drain(0);
    close(master);
    if (!ended)
        r.output = argv[0] + " timed out";
    else
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace testsupport
