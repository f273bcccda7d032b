// The machine's "drives": the mounted file systems where a user keeps files,
// each of a kind. Block devices are fixed (removable ones, by
// /sys/block/*/removable, are removable), optical media are CD-ROMs, network
// file systems are remote, tmpfs/ramfs outside /run, /dev, /sys, /proc and
// /tmp are RAM disks. Pseudo file systems (proc, sysfs, cgroup, devpts, ...)
// are never drives; neither are snap squashfs images, container overlays
// other than the root, or a second mount of a device already listed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MountEntry;

enum class DriveType {
    Fixed,
    Remote,
    CDROM,
    RamDisk,
    Removable,
    Pseudo, // proc, sysfs, cgroup, devpts, ...: never entered by a walk
    Other,  // mounted, but no drive (snap image, bind mount twice, ...)
};

struct Drive {
    std::string Root;   // the mount point: "/", "/home", "/media/cd", ...
    std::string FsType; // "ext4", "nfs4", ...
    dev_t Device = 0;   // the file system's device number
    DriveType Type = DriveType::Other;
};

// Every mounted file system with its type, ordered by mount point (byte-wise,
// so "/" comes first). Goes through the hook when one is bound.
std::vector<Drive> ListDrives();

// Replaces ListDrives (tests bind a list of folders of their own); an empty
// function restores the machine's list. Returns the previous hook.
std::function<std::vector<Drive>()> SetDrivesHook(std::function<std::vector<Drive>()> hook);

// The drive types a whole-machine scan walks: fixed, remote, CD-ROM, RAM disk.
bool IsScannedDriveType(DriveType type);

// The type of one mount table entry, by the rules above (reads /sys/block
// for block devices). Duplicates are not judged here.
DriveType ClassifyMount(const MountEntry& mount);

// True for the types of pseudo file systems (by name, "proc", "sysfs", ...).
bool IsPseudoFsType(std::string_view fsType);

// True when the open folder `fd` lies on a pseudo file system (statfs magic).
bool IsOnPseudoFileSystem(int fd);

} // namespace platform
