// Renaming files after their tags: the new name (title, or artist,
// separator and title, then ".mp3"), the names refused, the moves (never
// over an existing file, never out of the file's folder) and the step that
// takes renames back and forth.
#pragma once

#include "session/History.h"
#include "session/List.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace session {

enum class TRenameMode { rmTitle, rmArtistTitle };

// How new names are made: the mode and the separator, used as typed.
struct TNameRule {
    TRenameMode Mode = TRenameMode::rmArtistTitle;
    std::string Separator = " - ";
};

// The new file name from the tag texts (UTF-8): title + ".mp3", or artist +
// separator + title + ".mp3".
std::string NewName(const TNameRule& rule, std::string_view title, std::string_view artist);

// Why a new name is refused ("the new name \"a/b.mp3\" contains \"/\"");
// empty for a name that stays a visible file of its folder.
std::string Refusal(const std::string& name);

// The folder part of a path without its closing '/', except for the root
// folder: "/music/a.mp3" gives "/music", "/a.mp3" gives "/", "a.mp3" "".
std::string FolderOf(const std::string& path);

// The new name for a file, or why it has none.
struct TNewName {
    std::string Name;    // empty: not renamed
    std::string Reason;  // why not (empty: the file has its name already)
};

// Moves the file at `path` to `name` in its own folder. Returns the new
// path; "" when not moved: already so named (nothing reported), or refused
// or failed, with "PATH: reason" added to `failures`.
std::string MoveToName(const std::string& path, const std::string& name, std::vector<std::string>& failures);

// Where files went, move after move: a file renamed twice in one command
// (A to B, then B to C) is followed from A and from B to C in one pass over
// the list.
class TFollow {
public:
    void Moved(const std::string& from, const std::string& to);
    // Where the file named `path` is now: `path` itself when it did not move.
    const std::string& Now(const std::string& path) const;
    bool Empty() const { return FNow.empty(); }
    // Each entry of `list` naming a moved file takes its new name.
    void Apply(TList& list) const;

private:
    std::unordered_map<std::string, std::string> FNow;                   // any earlier name -> name now
    std::unordered_map<std::string, std::vector<std::string>> FEarlier;  // name now -> its earlier names
};

// Files renamed, as a step. Undo moves them back, the last renamed first,
// never over a file that appeared at an old name; redo moves what was moved
// back. Every entry of the list that named a file follows it, and OnMoved
// tells the window (the tag panel follows its file).
class TRenameStep final : public TStep {
public:
    struct TMove {
        std::string From, To;
        bool Done = true; // the file has the name To
    };
    using TMovedEvent = std::function<void(const std::string& from, const std::string& to)>;

    // Made right after the renames; `before`: the list's revision before them;
    // `folders`: the folders the renames made, in the order made (undo
    // removes them once they are empty, redo makes them again).
    TRenameStep(TList& list, std::string caption, std::vector<TMove> moves, const TMovedEvent& onMoved,
                std::uint64_t before, std::vector<std::string> folders = {})
        : FList(list), FCaption(std::move(caption)), FMoves(std::move(moves)), FOnMoved(onMoved), FBefore(before),
          FAfter(list.Revision()), FFolders(std::move(folders))
    {
    }
    std::string Caption() const override { return FCaption; }
    void Undo(TOutcome& outcome) override;
    void Redo(TOutcome& outcome) override;
    std::int64_t Bytes() const override;
    // The entries are found by path: only a list changed by something that
    // made no step is a list the step no longer knows.
    bool Valid() const override { return FList.Revision() == (FUndone ? FBefore : FAfter); }

    const std::vector<TMove>& Moves() const { return FMoves; }

private:
    // The entries follow the moves, in their order; OnMoved for each.
    void Follow(const std::vector<std::pair<std::string, std::string>>& moved);

    TList& FList;
    std::string FCaption;
    std::vector<TMove> FMoves;
    const TMovedEvent& FOnMoved;
    // The list's revisions before and after the step; after an undo (even
    // one in part) the list counts as it was before, for the steps before.
    std::uint64_t FBefore, FAfter;
    std::vector<std::string> FFolders;
    bool FUndone = false;
};

} // namespace session
