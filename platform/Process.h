// Starting other programs: never through a shell, always with the
// arguments as they are.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Starts `program` (a path; a bare name is looked up on PATH) with `args`,
// in a session of its own, standard streams on /dev/null. Returns its
// process id, -1 when it could not be started. The child is reaped in the
// background when it ends.
pid_t SpawnDetached(const std::string& program, const std::vector<std::string>& args);

// Starts a command line (`arguments`: the program, looked up on PATH, and
// its arguments) as SpawnDetached does, in `workingDir` unless that is
// empty. Returns its process id, or -1 with `error` set to the errno value
// of the failure (ENOENT when the program is not found).
pid_t SpawnCommand(const std::vector<std::string>& arguments, const std::string& workingDir, int& error);

// The wait status of a process SpawnDetached or SpawnCommand started, once
// it has ended; nothing while it runs (or for a process not started so).
std::optional<int> DetachedExitStatus(pid_t pid);

// Runs `program` with `args` and returns what it wrote to standard output,
// or nothing when it could not be started, failed (non-zero exit) or did not
// end within `timeoutMs` (it is killed then). While it waits, the window's
// pending messages are handled (PumpMessages) every few milliseconds.
std::optional<std::string> RunCapture(const std::string& program, const std::vector<std::string>& args,
                                      int timeoutMs = 2000);

// The full path of an executable `program` on PATH; a name with a '/' is
// returned as it is when it is executable; "" when none is found.
std::string FindOnPath(std::string_view program);

// Opens a file or an address with its associated program: xdg-open with the
// target as one argument, started detached and waited for at most 500 ms.
// The result follows the shell's codes: more than 32 for success (42, also
// when the handler is still running), 2 file not found, 31 no association,
// otherwise xdg-open's exit status; 0 when xdg-open cannot be started.
int ShellOpen(const std::string& target);

// Replaces ShellOpen for tests; an empty function restores the real one.
std::function<int(const std::string&)> SetShellOpenHook(std::function<int(const std::string&)> hook);

} // namespace platform
