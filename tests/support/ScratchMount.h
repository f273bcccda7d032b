// A small tmpfs mounted by a test on a folder of its own, for the full-disk
// and read-only cases; unmounted when the object goes. Mounting needs the
// rights to mount (CI runs as root): without them Mounted() is false and
// WhyNot() says why, for the test to skip with.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testsupport {

class ScratchMount {
public:
    // Mounts a tmpfs of `bytes` bytes on the existing folder `folder`.
    ScratchMount(std::string folder, std::size_t bytes) : FFolder(std::move(folder))
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("trackmill-test", FFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            FMounted = true;
        else
            FWhyNot = "cannot mount a tmpfs on " + FFolder + ": " + std::strerror(errno)
                      + " (the test needs the rights to mount, as root on CI)";
    }
    ~ScratchMount()
    {
        if (FMounted)
            umount2(FFolder.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& WhyNot() const { return FWhyNot; }
    // Makes the mount read-only (true when it worked).
    bool MakeReadOnly()
    {
        return FMounted && mount(nullptr, FFolder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    std::string FFolder;
    bool FMounted = false;
    std::string FWhyNot;
};

} // namespace testsupport
