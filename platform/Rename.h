// Moving a file to a new name without ever replacing what is already there.
#pragma once

#include <string_view>

namespace platform {

// Moves the file at `oldPath` to `newPath`. An existing target is never
// replaced: the move then fails with EEXIST. Returns 0 or the errno value.
// Uses renameat2(RENAME_NOREPLACE); where the file system does not offer it,
// link + unlink (which also refuses an existing target).
int RenameNoReplace(std::string_view oldPath, std::string_view newPath);

} // namespace platform
