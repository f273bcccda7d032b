// One run of `find DIR -iname '*.mp3'` as a whole process, its output to
// /dev/null: the peer of the folder-scan benchmarks. Returns its wall time
// in seconds.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace benchsupport {

inline double RunFindIname(const std::string& dir)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string root = dir;
    char find[] = "find", iname[] = "-iname", mask[] = "*.mp3";
    char* argv[] = {find, root.data(), iname, mask, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0)
        std::exit(1);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace benchsupport
