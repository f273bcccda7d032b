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

// Removes the temporary files of writes that are no longer running (a
// running write holds a lock on its file).
void RemoveLeftovers(int dirFd);

// The platform's English text for an errno value.
std::string ErrorText(int errorCode);

} // namespace id3v2
