// The one way Trackmill writes a file: the new content goes into a new file
// beside the target, which takes the old file's owner, group, mode and
// extended attributes, is synced and renamed over the target; then the
// folder is synced. Until the rename the target is untouched, so a full
// disk, a killed process or a failed write leaves the old file byte for byte;
// after it the new file is whole.
//
// What may be written (every writer of the program keeps to it):
// - a regular file, or a name where nothing is yet (a new file);
// - a symbolic link only when its chain ends at a regular file of the user
//   who writes: the link stays and that file gets the new content. A link
//   to a device, FIFO, socket or folder, a dangling link, a loop of links or
//   a link to another user's file is refused;
// - never a file with more than one hard link (a new file in its place would
//   break them), a file the writer may not write to, nor one whose owner or
//   group the new file cannot be given;
// - the target must still be the file that was opened, of the same size and
//   modification time, just before the rename: a file replaced, removed or
//   appended to meanwhile is refused. What remains open is the moment between
//   that last check and the rename itself.
//
// New files are named ".trackmill-" and six characters and held under an
// flock while they are written; the next write in that folder removes such
// files that no process holds (left by a write that was killed).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A file about to be replaced: the folder and name it lives under (links
// followed), the target opened for reading, and its facts as opened.
class TReplaceTarget {
public:
    TReplaceTarget() = default;
    ~TReplaceTarget();
    TReplaceTarget(const TReplaceTarget&) = delete;
    TReplaceTarget& operator=(const TReplaceTarget&) = delete;

    std::string Path;  // the file that is replaced (the end of a link's chain)
    std::string Name;  // its name in its folder
    int DirFd = -1;    // its folder
    int Fd = -1;       // the target, read-only (-1 for a new file)
    bool Exists = false;
    struct stat Facts {}; // of Fd
};

// Why a write into `path` is refused, or an empty text: the target is
// resolved and opened as the rules above say. With `mustExist` a missing
// file is refused too ("File not found").
std::string OpenReplaceTarget(const std::string& path, TReplaceTarget& target, bool mustExist = false);

// Replaces the opened target with what `produce(fd)` writes into the new
// file (`produce` raises EInOutError on failure; any other error it raises
// removes the new file and reaches the caller as it is). Returns an empty
// text, or why nothing was replaced. `replaced` tells whether the new file
// is in place (it is, with an error text, when only the folder's sync failed).
std::string ReplaceTarget(TReplaceTarget& target, const std::function<void(int fd)>& produce, bool* replaced = nullptr);

// The same in two steps, for many files synced together: the new file
// written beside the target (not yet synced), then, after the caller has
// synced it (syncfs) or with `sync`, put in place after the same last checks.
// The caller removes the folder's leftovers first and syncs the folder after
// the rename. Each returns an empty text or why nothing was replaced; a
// prepared file that is not put in place is removed when it goes.
struct TPreparedFile {
    int DirFd = -1;   // the target's folder (not owned)
    std::string Name; // the new file's temporary name
    int Fd = -1;      // the new file, open and locked
    TPreparedFile() = default;
    ~TPreparedFile();
    TPreparedFile(const TPreparedFile&) = delete;
    TPreparedFile& operator=(const TPreparedFile&) = delete;
    void Discard();
};
std::string PrepareReplace(const TReplaceTarget& target, const std::function<void(int fd)>& produce, TPreparedFile& prepared);
std::string CommitReplace(const TReplaceTarget& target, TPreparedFile& prepared, bool sync);

// Names of the new files of writes ("." "trackmill-" and six characters).
bool IsTemporaryName(std::string_view fileName);

// Removes the temporary files in the folder that no running write holds.
void RemoveLeftovers(int dirFd);

// Called just before the last check of the target, after the new file has
// been synced; tests use it to change the target at that moment.
void SetBeforeLastCheckHook(std::function<void(const std::string& path)> hook);

} // namespace platform
