// A real read-only file system for a test: a small tmpfs mounted at a
// folder, filled while it is writable, then remounted read-only. Mounting
// needs the right to mount (root, as in CI); without it Mounted() is false
// and Error says why, so the test can skip with that reason.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(std::string dir) : FDir(std::move(dir))
    {
        std::filesystem::create_directories(FDir);
        if (mount("trackmill-test", FDir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
            Error = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        else
            FMounted = true;
    }
    ~ReadOnlyMount()
    {
        if (FMounted)
            umount2(FDir.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Dir() const { return FDir; }

    // From now on nothing below Dir() can be written.
    bool MakeReadOnly()
    {
        if (mount("trackmill-test", FDir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
            Error = std::string("cannot remount read-only: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    std::string Error;

private:
    std::string FDir;
    bool FMounted = false;
};

} // namespace testsupport
