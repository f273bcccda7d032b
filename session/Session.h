// TSession: what the running program does to the list and the files. It
// holds the list and the history of undo and redo; every command here
// changes the list or the files and leaves one step that takes the change
// back. The window and the tools call these and show the results.
#pragma once

#include "session/History.h"
#include "session/Job.h"
#include "session/List.h"
#include "session/RenamePlan.h"
#include "session/Renames.h"
#include "session/TagEdit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace session {

class TSession {
public:
    TSession() = default;
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TList List;
    THistory History;
    // The one long operation at a time (session/Job.h): a command takes it
    // for its whole run.
    TBusy Work;

    // ---- What is possible now ----------------------------------------------
    enum class TNeeds {
        Idle,    // no long operation runs (the command changes the list or the files)
        Entries, // that, and entries in the list
    };
    bool Busy() const { return Work.Busy(); }
    bool Possible(TNeeds needs) const { return !Busy() && (needs == TNeeds::Idle || List.Count() > 0); }
    bool CanUndo() const { return !Busy() && History.CanUndo(); }
    bool CanRedo() const { return !Busy() && History.CanRedo(); }

    // ---- The list --------------------------------------------------------
    // Each makes a step named by its caption when it changes the list.
    // `entries` inserted before entry `at` (-1 or Count: at the end).
    void Insert(int at, std::vector<std::string> entries, std::string caption);
    // The entries at `rows` (ascending) removed.
    void DeleteRows(const std::vector<int>& rows, std::string caption = "Delete");
    // Every entry replaced (a folder load, a playlist opened, Clear).
    void Replace(std::vector<std::string> entries, std::string caption);
    // ShuffleStrings on the list with `count` (0: all), as one step.
    void Shuffle(std::int32_t count = 0, std::string caption = "Shuffle");
    // The entries at `rows` (ascending) moved as a block next to the entry
    // at `target`: after it when it stands below the first of them, before
    // it otherwise; -1: at the end. Returns false (nothing moved) for a
    // target inside the block.
    bool MoveRows(const std::vector<int>& rows, int target, std::string caption = "Move");

    // ---- Renames -----------------------------------------------------------
    struct TRenamed {
        std::vector<std::string> Failures; // "PATH: reason", one per file not renamed
        std::int64_t Done = 0;             // entries gone through (all unless stopped)
        std::int64_t Moved = 0;            // files renamed
    };
    // Renames the files of the entries at `rows` (ascending), first to last,
    // to the names `nameOf` gives for each path; every entry of a renamed
    // file follows it (a later entry of it is renamed from its new name).
    // The job's Step runs before each entry and may stop the command there.
    // One step, captioned `caption` (with " (N files)" when `counted`).
    TRenamed RenameRows(const std::vector<int>& rows, const std::function<TNewName(const std::string& path)>& nameOf,
                        TJob& job, const std::string& caption, bool counted);
    // Renames by a plan (session/RenamePlan.h), the rows to rename in order,
    // making the folders their new names need; every entry of a renamed file
    // follows it. The job's Step runs before each row and may stop the
    // command there. One step, captioned `caption` (with " (N files)" when
    // `counted`), that takes the renames back with the folders they made.
    TRenamed RenamePlanned(const TPlan& plan, TJob& job, const std::string& caption, bool counted = true);
    // Called for every file moved, by a rename, its undo or its redo.
    TRenameStep::TMovedEvent OnMoved;

    // ---- Tag writes to several files ----------------------------------------
    struct TWritten {
        std::vector<std::string> Failures; // "PATH: reason", one per file not written
        std::int64_t Done = 0;             // files gone through (all unless stopped)
        std::int64_t Written = 0;          // files that took the edit
        bool Refused = false;              // the old tags were too large to keep and the user said no
    };
    // What one file of a write to several files takes, and how.
    struct TFileEdit {
        TTagEdits Edits;
        TEditOptions Options;
    };
    using TEditOf = std::function<TFileEdit(std::size_t index, const std::string& path)>;
    // Writes to each file of `paths` in turn the edit `editOf` gives for it
    // (session/TagEdit.h), the files in groups synced together (one that
    // keeps its modification time alone); each file's other fields keep
    // their bytes. The job's Step runs before each file and may stop the
    // command there (the files written stay written). One step, `caption`.
    TWritten WriteTags(const std::vector<std::string>& paths, const TEditOf& editOf, TJob& job,
                       const std::string& caption);

    // ---- Undo and redo -------------------------------------------------------
    TOutcome Undo() { return History.Undo(); }
    TOutcome Redo() { return History.Redo(); }
};

} // namespace session
