/*
 * Turns the mount table into a sorted list of typed drives. ListDrives classifies each entry by
 * file system name first and by sysfs only for what the names leave open, then drops hidden mounts
 * and demotes repeated devices to Other. A hook, held in one process-wide function object, can
 * replace the whole list. IsOnPseudoFileSystem works apart from this, asking the kernel about an
 * open descriptor.
 */
#include "platform/Drives.h"

#include "platform/Mounts.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>

namespace platform {

namespace {

std::function<std::vector<Drive>()>& Hook()
{
    static std::function<std::vector<Drive>()> hook;
    return hook;
}

constexpr std::array<std::string_view, 26> PseudoTypes = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "debugfs", "tracefs", "securityfs",
    "bpf", "pstore", "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "autofs",
    "efivarfs", "selinuxfs", "nsfs", "rpc_pipefs", "nfsd", "fuse.lxcfs", "smackfs", "usbfs", "devfs",
};

constexpr std::array<std::string_view, 16> NetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "afs", "ncpfs", "coda", "davfs",
    "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "glusterfs",
};

template <std::size_t N>
bool In(const std::array<std::string_view, N>& table, std::string_view s)
{
    return std::find(table.begin(), table.end(), s) != table.end();
}

// The mount point is one of the system's own folders or lies below one.
bool InSystemFolder(std::string_view point)
{
    for (std::string_view sys : {"/run", "/dev", "/sys", "/proc", "/tmp"}) {
        // The character after the prefix must be a slash or the end, so "/run/user" matches "/run"
        // but "/runner" does not.
        if (point.size() >= sys.size() && point.substr(0, sys.size()) == sys
            && (point.size() == sys.size() || point[sys.size()] == '/'))
            return true;
    }
    return false;
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

bool IsPseudoFsType(std::string_view fsType)
{
    return In(PseudoTypes, fsType);
}

bool IsScannedDriveType(DriveType type)
{
    return type == DriveType::Fixed || type == DriveType::Remote || type == DriveType::CDROM
        || type == DriveType::RamDisk;
}

DriveType ClassifyMount(const MountEntry& mount)
{
    // The order of the tests matters: types known by name are settled before any stat call, so a
    // network mount is typed without touching its server.
    const std::string_view fs = mount.FsType;
    if (IsPseudoFsType(fs))
        return DriveType::Pseudo;
    if (In(NetworkTypes, fs))
        return DriveType::Remote;
    if (fs == "iso9660" || fs == "udf")
        return DriveType::CDROM;
    if (fs == "tmpfs" || fs == "ramfs")
        return InSystemFolder(mount.MountPoint) ? DriveType::Other : DriveType::RamDisk;
    if (fs == "squashfs") // snap and live images
        return DriveType::Other;
    if (fs == "overlay") // a container's root is its disk; other overlays repeat one
        return mount.MountPoint == "/" ? DriveType::Fixed : DriveType::Other;
    if (fs == "zfs" || fs == "bcachefs")
        return DriveType::Fixed;

    // A block device: by the source's device node, else the table's number.
    dev_t dev = mount.Device;
    struct stat st;
    // The source's own node is preferred because some file systems, btrfs among them, report an
    // anonymous device number with major 0 in the mount table, which the check below would turn
    // into Other.
    if (mount.Source.rfind("/dev/", 0) == 0 && stat(mount.Source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        dev = st.st_rdev;
    const std::string sys = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    struct stat sysSt;
    if (major(dev) == 0 || stat(sys.c_str(), &sysSt) != 0)
        return DriveType::Other;
    if (major(dev) == 11) // SCSI CD-ROM (sr)
        return DriveType::CDROM;
    std::string removable = ReadFirstLine(sys + "/removable");
    // The entry under /sys/dev/block is a link into the device tree, so for a partition such as
    // sda1 ".." leads to the folder of sda, which holds the flag. An unreadable file gives an
    // empty line and ends as Fixed.
    if (removable.empty()) // a partition: the whole disk tells
        removable = ReadFirstLine(sys + "/../removable");
    return removable == "1" ? DriveType::Removable : DriveType::Fixed;
}

std::vector<Drive> ListDrives()
{
    if (auto& hook = Hook())
        return hook();

    std::vector<Drive> drives;
    for (const MountEntry& m : ReadMounts()) {
        if (m.MountPoint.empty() || m.MountPoint.front() != '/')
            continue;
        drives.push_back({m.MountPoint, m.FsType, m.Device, ClassifyMount(m)});
    }
    // Later mounts over the same point hide earlier ones: keep the last.
    std::stable_sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.Root < b.Root; });
    // The stable sort keeps equal roots in table order, so erasing the earlier of two neighbours
    // leaves the latest mount. The index stays put after an erase, which lets three or more mounts
    // on one point collapse too; writing i + 1 < size avoids an underflow on an empty list.
    for (std::size_t i = 0; i + 1 < drives.size();) {
        if (drives[i].Root == drives[i + 1].Root)
            drives.erase(drives.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // One drive per device (bind mounts repeat it), and only folders: a
    // container binds single files such as /etc/hosts. Remote roots are not
    // looked at, so a server that stopped answering cannot hold the list.
    std::set<dev_t> seen;
    for (Drive& d : drives) {
        if (!IsScannedDriveType(d.Type))
            continue;
        struct stat st;
        // A root that fails this test does not enter its device into the set, so a later folder
        // mount of the same device can still be listed. Among several usable mounts the first in
        // sort order wins: "/" keeps its type and "/mnt/copy" becomes Other.
        if (d.Type != DriveType::Remote && (stat(d.Root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            d.Type = DriveType::Other;
        else if (!seen.insert(d.Device).second)
            d.Type = DriveType::Other;
    }
    return drives;
}

std::function<std::vector<Drive>()> SetDrivesHook(std::function<std::vector<Drive>()> hook)
{
    // The old hook is moved out before the new one is stored, so a caller can put it back later;
    // an empty one makes ListDrives read the mount table again.
    auto previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool IsOnPseudoFileSystem(int fd)
{
    struct statfs fs;
    // A descriptor that cannot be queried counts as an ordinary file system.
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case 0x62656570UL: // configfs
    case 0x65735543UL: // fusectl
    case 0x19800202UL: // mqueue
    case BINFMTFS_MAGIC:
    case SELINUX_MAGIC:
    case NSFS_MAGIC:
    case EFIVARFS_MAGIC:
    case HUGETLBFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case 0x67596969UL: // rpc_pipefs
    case SMACK_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace platform
