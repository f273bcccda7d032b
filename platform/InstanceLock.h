// A lock that marks a running copy of a program, in place of a named
// mutex: an flock on a file named after the lock's name in the user's
// runtime folder ($XDG_RUNTIME_DIR, when it is a folder of this user;
// otherwise $TMPDIR or /tmp, with the user id in the file name). The system releases the lock when the
// process ends, however it ends; the file itself stays and is reused.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The file name of the running program's executable, as the system reports
// its path (/proc/self/exe), without the folder; "" when it cannot be read.
std::string ExecutableFileName();

// The path of the lock file for `name`.
std::string InstanceLockPath(std::string_view name);

class InstanceLock {
public:
    // Tries to take the lock `name` at once (never waits).
    explicit InstanceLock(std::string_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object holds the lock: no other holder existed and the
    // lock file could be opened and locked.
    bool Owned() const { return FFd >= 0; }
    // Gives the lock up (if held).
    void Release();

private:
    int FFd = -1;
};

} // namespace platform
