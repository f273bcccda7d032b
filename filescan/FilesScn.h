// TFilesScan, a non-visual component that walks one folder tree, the volume
// that holds a folder, or every drive of the machine (platform/Drives.h),
// collecting the full paths of the entries whose names match one of the
// masks of FileMask and whose attribute bits include Attributes. It totals
// their number and size, reports each folder through OnProcess before its
// entries are examined, and hands its own list to OnEndProcess.
//
// The walk is depth first; a folder's entries come sorted by name without
// regard to case (byte-wise on ties), each subfolder's subtree at the point
// where it was met. Symbolic links are followed, but each real folder
// (device and inode) is entered once per scan. Pseudo file systems (proc,
// sysfs, ...) are never entered. Folders that cannot be read give no entries
// and no error; those whose path is longer than the system takes (PATH_MAX)
// are counted in TooDeepFolders. With ProcessMsg, platform::PumpMessages()
// runs after every entry (the "." and ".." entries included).
#pragma once

#include "filescan/Masks.h"
#include "platform/FileFacts.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace filescan {

// A set of attributes as the sum of its members' bits: platform::faReadOnly,
// faHidden, faSysFile, faVolumeID, faDirectory, faArchive (0 = empty set).
using TFileAttributes = std::uint16_t;

enum TScanOptions {
    soGlobal,        // every fixed, remote, CD-ROM and RAM drive, by mount point
    soSpecifiedDisk, // the whole volume that holds ScanDir, from its mount point
    soSpecifiedDir,  // the folder ScanDir as given
};

class TFilesScan;
using TOnProcessEvent = std::function<void(TFilesScan* Sender, const std::string& Dir,
                                           std::int32_t FilesCount, std::int32_t FilesSize)>;
using TOnEndProcessEvent = std::function<void(TFilesScan* Sender, const std::vector<std::string>& FilesList,
                                              std::int32_t FilesCount, std::int32_t FilesSize)>;

// One compiled mask of FileMask.
class TMultiMask {
public:
    explicit TMultiMask(std::string_view mask) : FMask(mask) {}
    bool Matches(std::string_view name) const { return FMask.Matches(name); }
    const TMask& Mask() const { return FMask; }

private:
    TMask FMask;
};

// Splits a FileMask at its commas: leading and trailing blanks of each mask
// go, blanks inside stay, empty masks are skipped. Raises platform::EMaskError
// for a malformed mask.
std::vector<TMultiMask> BuildMasks(std::string_view fileMask);

// folder + name with one '/' between them; an empty folder gives "".
std::string JoinPath(std::string_view folder, std::string_view name);

// The order of the files list when sorted: without regard to case in the
// user's locale (strcoll of the case-folded texts), byte-wise on ties.
// Negative, zero (only for equal bytes) or positive.
int CompareFileNames(std::string_view a, std::string_view b);

class TFilesScan {
public:
    TFilesScan() = default;
    TFilesScan(const TFilesScan&) = delete;
    TFilesScan& operator=(const TFilesScan&) = delete;

    // One or more masks separated by commas; default "*".
    const std::string& FileMask() const { return FFileMask; }
    void setFileMask(std::string_view value) { FFileMask = value; }

    // Required attribute bits; default faArchive (regular files).
    TFileAttributes Attributes() const { return FAttributes; }
    void setAttributes(TFileAttributes value) { FAttributes = value; }

    bool BuildList() const { return FBuildList; }
    void setBuildList(bool value) { FBuildList = value; }

    TScanOptions ScanOptions() const { return FScanOptions; }
    void setScanOptions(TScanOptions value) { FScanOptions = value; }

    // A folder path (UTF-8), relative or absolute.
    const std::string& ScanDir() const { return FScanDir; }
    void setScanDir(std::string_view value) { FScanDir = value; }

    bool Recursive() const { return FRecursive; }
    void setRecursive(bool value) { FRecursive = value; }

    bool ProcessMsg() const { return FProcessMsg; }
    void setProcessMsg(bool value) { FProcessMsg = value; }

    // Whether FilesSize is totalled (default true). Without it the walk
    // takes what it can from the folder listing itself, the kind of each
    // entry where the file system gives it: it looks at an entry (stat) only
    // when its kind is not given, when it is a symbolic link (followed: a
    // link to a regular file counts as a regular file), or when the
    // attributes asked for include faReadOnly. FilesSize and the events'
    // sizes are then 0.
    bool SizeNeeded() const { return FSizeNeeded; }
    void setSizeNeeded(bool value) { FSizeNeeded = value; }

    // Sorted by CompareFileNames, a path equal byte for byte to one already
    // present is dropped. Turning it on sorts the entries already there.
    bool SortedList() const { return FSortedList; }
    void setSortedList(bool value);

    // The results of the last scan, kept until the next Execute.
    const std::vector<std::string>& FilesList() const { return FFilesList; }
    // Hands the files list of the last scan over, leaving the component's
    // list empty (count and size stay). OnEndProcess may call it: the list
    // it was given is then the emptied one.
    std::vector<std::string> TakeFilesList() { return std::exchange(FFilesList, {}); }
    std::int32_t FilesCount() const { return FFilesCount; }
    // The sum of the low 32 bits of each entry's size, wrapping at 2^32.
    std::int32_t FilesSize() const { return FFilesSize; }
    // Folders the last scan met but could not enter because their path is
    // longer than the system takes; read it in OnEndProcess.
    std::int32_t TooDeepFolders() const { return FTooDeepFolders; }

    // Runs one scan and returns after OnEndProcess. A malformed mask raises
    // platform::EMaskError before any folder is scanned; an error raised by a
    // handler ends the scan and reaches the caller.
    void Execute();

    // Asks a running scan to stop: it ends after the entry it is at, keeps
    // what it has found and fires OnEndProcess. Stopped() tells whether the
    // last scan ended so; the next Execute starts afresh.
    void Stop() { FStopped = true; }
    bool Stopped() const { return FStopped; }

    TOnProcessEvent OnProcess;
    TOnEndProcessEvent OnEndProcess;

private:
    struct Walk;
    // parentDevice: the device of the folder that holds it; null at the top.
    void ScanFolder(Walk& walk, const std::string& folder, const dev_t* parentDevice);
    void AddFound(const std::string& path, std::uint32_t size);

    std::string FFileMask = "*";
    TFileAttributes FAttributes = platform::faArchive;
    bool FBuildList = true;
    TScanOptions FScanOptions = soGlobal;
    std::string FScanDir;
    bool FRecursive = true;
    bool FProcessMsg = true;
    bool FSizeNeeded = true;
    bool FSortedList = false;
    std::vector<std::string> FFilesList;
    std::int32_t FFilesCount = 0;
    std::int32_t FFilesSize = 0;
    bool FStopped = false;
    std::int32_t FTooDeepFolders = 0;
};

} // namespace filescan
