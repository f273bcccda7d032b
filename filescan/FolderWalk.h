// The state of one scan, shared by the walks of its drives (internal).
#pragma once

#include "filescan/FilesScn.h"
#include "platform/Drives.h"

#include <set>
#include <utility>
#include <vector>

namespace filescan {

using FolderKey = std::pair<dev_t, ino_t>;

struct TFilesScan::Walk {
    std::vector<TMultiMask> Masks;
    TFileAttributes Required = 0;
    // soGlobal and soSpecifiedDisk: stay on the volume of the walk's top.
    bool StayOnVolume = false;
    // Every folder entered by this scan.
    std::set<FolderKey> Visited;
    // soGlobal: the roots of the drives, each walked on its own.
    std::set<FolderKey> DriveRoots;
    // The machine's mounts, read when a walk first meets another device.
    std::vector<platform::Drive> Drives;
    bool DrivesRead = false;

    bool Matches(std::string_view name) const
    {
        for (const TMultiMask& m : Masks)
            if (m.Matches(name))
                return true;
        return false;
    }
    // A folder on `device` is on a pseudo file system by the mount table.
    bool IsPseudoDevice(dev_t device);
};

} // namespace filescan
