// Replacing a file without a moment at which it is incomplete: the new
// content goes to a hidden temporary file in the same folder, which takes
// the old file's owner, group, extended attributes and mode, is synced and
// renamed over the old one; then the folder is synced.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace id3v2 {

struct TReplaceResult {
    bool Replaced = false; // the new file is in place
    std::string Error;     // why not (or, when replaced, what went wrong after)
};

// Replaces `name` in the folder `dirFd` (`sourceFd` the open file, `old`
// its facts as fstat gave them) by what `produce(fd)` writes into the new file;
// `produce` raises platform::EInOutError on failure. Temporary files that
// earlier writes left in the folder are removed first. A file with more
// than one hard link, or whose owner cannot be given to the new file, is
// refused before anything is written.
TReplaceResult ReplaceFile(int dirFd, const std::string& name, int sourceFd, const struct stat& old,
                           const std::function<void(int fd)>& produce);

// The same in two steps, for writes that are synced together: the new
// file written beside the old one (not yet synced), then put in place
// (synced first when `sync` is true; else the caller has synced it, for
// example with syncfs) after checking that the old file is still the one
// read. The caller removes the folder's leftovers first and syncs the
// folder after. A prepared file not put in place is removed when it goes.
struct TPreparedFile {
    int DirFd = -1;
    std::string Name, TempName;
    int Fd = -1; // the new file, open
    struct stat Old {};
    TPreparedFile() = default;
    TPreparedFile(const TPreparedFile&) = delete;
    TPreparedFile& operator=(const TPreparedFile&) = delete;
    ~TPreparedFile() { Discard(); }
    void Discard();
};
TReplaceResult PrepareReplace(int dirFd, const std::string& name, int sourceFd, const struct stat& old,
                              const std::function<void(int fd)>& produce, TPreparedFile& prepared);
TReplaceResult CommitReplace(TPreparedFile& prepared, bool sync);

// Removes the temporary files of writes that are no longer running (a
// running write holds a lock on its file).
void RemoveLeftovers(int dirFd);

// The platform's English text for an errno value.
std::string ErrorText(int errorCode);

} // namespace id3v2
