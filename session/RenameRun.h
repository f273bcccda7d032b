// Running a rename plan: the folders a new name needs are made under the
// file's folder, the file is moved without ever replacing anything, and
// what was done is kept so it can be taken back (the moves, last first, and
// the folders this rename made, once they are empty again) and done again.
#pragma once

#include "session/RenamePlan.h"

#include <functional>
#include <string>
#include <vector>

namespace session {

// Moves a file to a new path, never over an existing one: 0 or an errno
// value (EEXIST for an existing target). platform::RenameNoReplace unless a
// test puts a file system of its own in.
using TMoveFile = std::function<int(const std::string& from, const std::string& to)>;

struct TRenameMove {
    std::string From, To;
    bool Done = true; // the file has the name To
};

struct TRenameRecord {
    std::vector<TRenameMove> Moves;    // in the order they were made
    std::vector<std::string> Folders;  // the folders made, in the order they were made
    std::vector<std::string> Failures; // "PATH: reason", one per file not renamed
    bool Complete = true;              // false: stopped before the end
    std::int64_t Done = 0;             // rows of the plan gone through
};

// Moves `from` to `to` without replacing anything. A change of letter case
// on a file system that ignores case (which answers EEXIST: the new name
// finds the file itself) goes through a free temporary name beside it.
int MoveNoReplace(const std::string& from, const std::string& to, const TMoveFile& move = {});

// Renames every row of the plan that is to be renamed, in order.
TRenameRecord RunPlan(const TPlan& plan, const TProgress& progress = {}, const TMoveFile& move = {});

// Takes the renames back, the last first, never over a file that appeared
// at an old name; then removes the folders the rename made that are empty.
// What could not be taken back is added to `failures` and stays done.
void UndoRenames(TRenameRecord& record, std::vector<std::string>& failures, const TMoveFile& move = {});

// Does again what an undo took back, making the folders again.
void RedoRenames(TRenameRecord& record, std::vector<std::string>& failures, const TMoveFile& move = {});

// Makes again, outermost first, the folders of `folders` (folders a rename
// made) on the way to `to` that are missing. "" or why not.
std::string MakeFoldersAgain(const std::string& to, const std::vector<std::string>& folders);

// Removes the folders of `folders`, the last first, each only when it is
// empty.
void RemoveEmptyFolders(const std::vector<std::string>& folders);

// The text of an errno value for a move to `to`.
std::string MoveErrorText(int error, const std::string& to);

} // namespace session
