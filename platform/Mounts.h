// The mounted file systems of the machine and the mount point that holds a
// path, the Linux counterpart of a path's drive.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MountEntry {
    std::string MountPoint; // "/", "/media/usb", ... (escapes of the table undone)
    std::string FsType;     // "ext4", "tmpfs", "nfs4", ...
    std::string Source;     // "/dev/sda1", "server:/export", ...
    dev_t Device = 0;       // major:minor of the mounted file system
};

// The mount table of this process (/proc/self/mountinfo), in its order.
std::vector<MountEntry> ReadMounts();

// Replaces ReadMounts for tests; an empty function restores the real table.
// Returns the previous hook.
std::function<std::vector<MountEntry>()> SetMountsHook(std::function<std::vector<MountEntry>()> hook);

// The mount point of the file system that holds `path` (made absolute): the
// longest mount point that is a whole-component prefix of it; "/" at least.
std::string MountPointOf(std::string_view path);

// `path` without its mount point, keeping the '/' that follows it:
// "/media/usb/Music/a.mp3" gives "/Music/a.mp3"; on the root file system
// the path is unchanged.
std::string RemoveMountPoint(std::string_view path);

} // namespace platform
