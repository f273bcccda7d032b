// The preview of a rename by pattern: every file of the batch with its old
// and new path, and each conflict marked. A marked file is left out; nothing
// changes on disk until the plan is run (session/RenameRun.h).
#pragma once

#include "session/NameBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace session {

// Progress of a long operation: `done` of `total`; false to stop it there.
using TProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

enum class TPlanState {
    psRename,    // will be renamed
    psSame,      // has its new name already: nothing to do
    psExists,    // a file (or folder) of the new name exists
    psDuplicate, // another file of the batch would get the same name
    psMissing,   // a value is missing
    psRefused,   // a value or part is refused, or the file cannot be read
    psTooLong,   // a name is too long
};

struct TPlanRow {
    std::string Old, New; // New: empty when no name could be made
    TPlanState State = TPlanState::psRename;
    std::string Reason;   // why it is left out
    std::size_t Folders = 0; // how many of New's last parts are folders
    bool LeftOut() const { return State != TPlanState::psRename && State != TPlanState::psSame; }
};

struct TPlan {
    std::vector<TPlanRow> Rows; // one per file, in batch order (a file listed twice: once)
    bool Complete = true;       // false: the job was stopped before every file was read
    std::size_t Count(TPlanState state) const;
    std::size_t LeftOut() const;
};

// Reads the values of one file: none, with the reason in `error`, when it
// cannot be read.
using TReadValues = std::function<std::unique_ptr<TNameValues>(const std::string& path, std::string& error)>;

// Makes the plan; `progress` (optional) sees each file and may stop it.
TPlan PlanRenames(const std::vector<std::string>& paths, const TPattern& pattern, const TNameOptions& options,
                  const TReadValues& read, const TProgress& progress = {});

// Marks conflicts on rows whose new names are made: two rows with one new
// name, a new name that exists on disk (unless it is the same file under
// another letter case), a folder on the way that is a file or a link.
void MarkConflicts(std::vector<TPlanRow>& rows);

// "OLD -> NEW" for a row to rename, "OLD: reason" for one left out.
std::string RowText(const TPlanRow& row);

} // namespace session
