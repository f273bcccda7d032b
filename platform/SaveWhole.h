// Saving a file whole or not at all. The new content goes into a new file
// beside the target, which is synced, renamed over the target, and the
// folder synced; until the rename the target is untouched, so a full disk,
// a read-only folder or a failed write leaves the old file byte for byte.
#pragma once

#include "platform/File.h"

#include <functional>
#include <string>

namespace platform {

// Saves `fileName` with what `write` writes into the open new file. With
// `append`, an existing file's bytes are copied into the new file first and
// `write` adds after them.
//
// - A symbolic link is written through: its final target is replaced, the
//   link stays (a dangling link creates its target).
// - A replaced file keeps its permission bits (and, where the system lets
//   us, its owner and group); a new file gets 0666 less the umask.
// - Something other than a regular file at the target is never replaced,
//   nor a file we may not write to (a read-only file in a writable folder).
//
// On any failure the new file is removed and EFCreateError is raised:
// "Cannot create file %s: reason" (reason: the platform's I/O error text,
// or "not a regular file"). An error of another type raised by `write`
// also removes the new file and reaches the caller as it is.
void SaveWhole(const std::string& fileName, const std::function<void(File&)>& write, bool append = false);

} // namespace platform
