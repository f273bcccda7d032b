// The depth-first walk of one folder: its entries sorted by name, each
// examined against the masks and the required attributes, each subfolder
// walked at once where it was met.
#include "filescan/FolderWalk.h"

#include "platform/Pump.h"
#include "platform/Rollback.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace filescan {

namespace {

// Owns a descriptor or a directory stream.
class Folder {
public:
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { Close(); }
    void Close()
    {
        if (FDir)
            closedir(FDir);
        else if (FFd >= 0)
            close(FFd);
        FDir = nullptr;
        FFd = -1;
    }
    // 0 or the errno of the refused open.
    int Open(const std::string& path)
    {
        if (path.find('\0') != std::string::npos) // the system would cut the name there
            return ENOENT;
        FFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return FFd >= 0 ? 0 : errno;
    }
    int Fd() const { return FFd; }
    DIR* Stream()
    {
        if (!FDir && FFd >= 0)
            FDir = fdopendir(FFd);
        return FDir;
    }

private:
    int FFd = -1;
    DIR* FDir = nullptr;
};

struct Entry {
    std::string Name;
    std::uint16_t Attr = 0;
    std::uint32_t Size = 0; // low 32 bits; 0 for folders
    bool Matched = false;
    bool IsDir = false;
    bool Gone = false; // vanished between listing and looking
};

// The order a folder's entries come in: by name without regard to case
// (a to z folded to upper case), byte-wise on ties.
bool EntryBefore(const Entry& x, const Entry& y)
{
    const std::string& a = x.Name;
    const std::string& b = y.Name;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z')
            ca -= 'a' - 'A';
        if (cb >= 'a' && cb <= 'z')
            cb -= 'a' - 'A';
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace

bool TFilesScan::Walk::IsPseudoDevice(dev_t device)
{
    if (!DrivesRead) {
        Drives = platform::ListDrives();
        DrivesRead = true;
    }
    for (const platform::Drive& d : Drives)
        if (d.Device == device && d.Type == platform::DriveType::Pseudo)
            return true;
    return false;
}

void TFilesScan::ScanFolder(Walk& walk, const std::string& folder, const dev_t* parentDevice)
{
    Folder dir;
    struct stat self{};
    const int refused = dir.Open(folder);
    if (refused == ENAMETOOLONG)
        ++FTooDeepFolders; // its path is longer than the system takes
    bool readable = refused == 0 && fstat(dir.Fd(), &self) == 0;
    if (readable) {
        const FolderKey key{self.st_dev, self.st_ino};
        if (walk.Visited.count(key))
            return; // a link back to a folder this scan has entered
        if (parentDevice) {
            if (walk.DriveRoots.count(key))
                return; // a drive walked on its own
            if (self.st_dev != *parentDevice
                && (walk.StayOnVolume || walk.IsPseudoDevice(self.st_dev) || platform::IsOnPseudoFileSystem(dir.Fd())))
                return; // another volume, or no files at all (proc, sysfs, ...)
        } else if (walk.IsPseudoDevice(self.st_dev) || platform::IsOnPseudoFileSystem(dir.Fd())) {
            readable = false;
        }
        walk.Visited.insert(key);
    }

    if (OnProcess)
        OnProcess(this, folder, FFilesCount, FFilesSize);
    if (!readable)
        return;

    // List the folder and look at what the walk needs to know, then let the
    // descriptor go: one folder open at a time, however deep the tree.
    std::vector<Entry> entries;
    std::size_t dots = 0;
    // A matching entry whose kind the listing gives is looked at only for
    // what the listing lacks: its size, or its owner's write permission.
    const bool lookAtMatches = FSizeNeeded || (walk.Required & platform::faReadOnly) != 0;
    if (DIR* stream = dir.Stream()) {
        while (dirent* d = readdir(stream)) {
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) {
                ++dots;
                continue;
            }
            if (d->d_name == platform::rollback::FileName)
                continue; // the folder's rollback records are no file of the user's
            Entry e;
            e.Name = d->d_name;
            e.Matched = walk.Matches(e.Name);
            const bool hidden = e.Name.front() == '.';
            switch (d->d_type) {
            case DT_DIR: e.IsDir = true; e.Attr = platform::faDirectory; break;
            case DT_REG: e.Attr = platform::faArchive; break;
            case DT_LNK:
            case DT_UNKNOWN: break; // looked at below
            default: e.Attr = platform::faSysFile; break;
            }
            if ((e.Matched && lookAtMatches) || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                struct stat st;
                // Links are followed; a dangling one is taken for itself.
                if (fstatat(dir.Fd(), d->d_name, &st, 0) == 0
                    || fstatat(dir.Fd(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    e.Attr = platform::AttributesOf(e.Name, st);
                    e.IsDir = S_ISDIR(st.st_mode);
                    if (FSizeNeeded && !e.IsDir)
                        e.Size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size));
                } else {
                    e.Gone = true;
                }
            } else if (hidden) {
                e.Attr |= platform::faHidden;
            }
            entries.push_back(std::move(e));
        }
    }
    const dev_t device = self.st_dev;
    std::sort(entries.begin(), entries.end(), EntryBefore);
    dir.Close();
    // "." and ".." are entries too, for the pump.
    for (std::size_t i = 0; i < dots; ++i)
        if (FProcessMsg)
            platform::PumpMessages();

    // Stop() comes from a handler run by the pump: the walk ends at the next
    // entry.
    const TFileAttributes required = walk.Required;
    for (const Entry& e : entries) {
        if (FStopped)
            return;
        if (!e.Gone) {
            if (e.Matched && (e.Attr & required) == required)
                AddFound(JoinPath(folder, e.Name), e.Size);
            if (FRecursive && e.IsDir)
                ScanFolder(walk, JoinPath(folder, e.Name), &device);
        }
        if (FProcessMsg)
            platform::PumpMessages();
    }
}

} // namespace filescan
