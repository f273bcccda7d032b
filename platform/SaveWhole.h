// Saving a file whole or not at all, through the crash-safe replace
// (platform/SafeReplace.h): until the rename the target is untouched, so a
// full disk, a read-only folder or a failed write leaves the old file byte
// for byte.
#pragma once

#include "platform/File.h"

#include <functional>
#include <string>

namespace platform {

// Saves `fileName` with what `write` writes into the open new file. With
// `append`, an existing file's bytes are copied into the new file first and
// `write` adds after them.
//
// The target is a regular file or a name where nothing is yet; a symbolic
// link is written through only when it ends at a regular file of the user
// (the link stays). Everything else the replace refuses (a device, FIFO,
// socket or folder, a link to one, a dangling link, a loop, another user's
// file behind a link, a file with hard links, a read-only file) is refused
// here. A replaced file keeps its owner, group, mode and extended
// attributes; a new file gets 0666 less the umask.
//
// On any failure the new file is removed and EFCreateError is raised:
// "Cannot create file %s: reason" (reason: the platform's I/O error text,
// or why the target is refused). An error of another type raised by
// `write` also removes the new file and reaches the caller as it is.
void SaveWhole(const std::string& fileName, const std::function<void(File&)>& write, bool append = false);

} // namespace platform
