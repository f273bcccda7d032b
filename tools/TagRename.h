// trackmill-tag --rename: files renamed by a pattern, through the same
// preview and run as the window's rename.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct TTagRename {
    std::string Pattern;
    bool DryRun = false;
    bool FatSafe = false;
    std::string ReplaceWith = "-";
};

// Why the options cannot be used ("" when they can): the pattern's error
// or the replacement text's.
std::string TagRenameRefusal(const TTagRename& options);

// Renames the files (or, with DryRun, prints "OLD -> NEW" a line on `out`
// and changes nothing). Each file left out or not renamed gets a line
// "trackmill-tag: OLD: reason" on `err`. Returns 0, or 1 when any file was
// left out or not renamed.
int RunTagRename(const TTagRename& options, const std::vector<std::string>& files, std::ostream& out,
                 std::ostream& err);
