/*
 * Builds and checks new names, moves single files, and runs a finished batch of renames backwards
 * and forwards. MoveToName checks a name before it touches the disk and returns the new path.
 * TFollow turns a sequence of moves into a map from old names to present ones. TRenameStep keeps a
 * Done flag for each move: Undo and Redo walk the moves in opposite directions, skip those with
 * nothing to do, pass the successful ones to Follow, and set the list's revision last, because
 * Valid compares it.
 */
#include "session/Renames.h"

#include "platform/Errors.h"
#include "platform/Path.h"
#include "platform/Rename.h"
#include "session/RenameRun.h"

#include <cerrno>

namespace session {

// An empty title still gives a name: ".mp3" in title mode, which Refusal rejects for its leading
// dot, or " - .mp3" with an empty artist and the default separator, which it accepts.
std::string NewName(const TNameRule& rule, std::string_view title, std::string_view artist)
{
    std::string name;
    if (rule.Mode == TRenameMode::rmArtistTitle)
        name.append(artist).append(rule.Separator);
    name.append(title).append(".mp3");
    return name;
}

std::string Refusal(const std::string& name)
{
    // A slash would turn part of the name into a folder, and the file would leave its own.
    if (name.find('/') != std::string::npos)
        return "the new name \"" + name + "\" contains \"/\"";
    if (name.find('\0') != std::string::npos)
        return "the new name contains a zero byte";
    // A hidden file (and "." or ".." besides).
    if (!name.empty() && name.front() == '.')
        return "the new name \"" + name + "\" begins with \".\"";
    return {};
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

namespace {

// A path without a folder part names a file of the current folder: the new
// name stays there.
std::string InFolderOf(const std::string& path, const std::string& name)
{
    // The root is handled apart, as folder + "/" would give "//a.mp3" there.
    const std::string folder = FolderOf(path);
    return folder.empty() ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

std::string MoveError(int error, const std::string& name)
{
    return error == EEXIST ? "a file named \"" + name + "\" exists" : platform::IoErrorText(error);
}

} // namespace

std::string MoveToName(const std::string& path, const std::string& name, std::vector<std::string>& failures)
{
    // Tested before Refusal, so a file already called ".mp3" is passed over without a report.
    if (platform::ExtractFileName(path) == name)
        return {}; // already so named
    if (const std::string refusal = Refusal(name); !refusal.empty()) {
        failures.push_back(path + ": " + refusal);
        return {};
    }
    const std::string newPath = InFolderOf(path, name);
    if (const int error = MoveNoReplace(path, newPath); error != 0) {
        failures.push_back(path + ": " + MoveError(error, name));
        return {};
    }
    return newPath;
}

std::int64_t TRenameStep::Bytes() const
{
    // An estimate: the caption and the strings' spare capacity are not counted.
    std::int64_t bytes = static_cast<std::int64_t>(FMoves.capacity() * sizeof(TMove));
    for (const std::string& folder : FFolders)
        bytes += static_cast<std::int64_t>(folder.size());
    for (const TMove& move : FMoves)
        bytes += static_cast<std::int64_t>(move.From.size() + move.To.size());
    return bytes;
}

void TFollow::Moved(const std::string& from, const std::string& to)
{
    std::vector<std::string> names;
    // The names that led to `from` are taken out before FEarlier[to] is reached, since an
    // insertion there may rehash the map and invalidate the iterator. After A to B and B to C,
    // FNow gives C for both A and B, and FEarlier holds only C with {A, B}.
    if (auto it = FEarlier.find(from); it != FEarlier.end()) {
        names = std::move(it->second);
        FEarlier.erase(it);
    }
    names.push_back(from);
    std::vector<std::string>& earlier = FEarlier[to];
    for (std::string& name : names) {
        if (name == to) {
            FNow.erase(name); // back where it was
            continue;
        }
        FNow[name] = to;
        earlier.push_back(std::move(name));
    }
    if (earlier.empty())
        FEarlier.erase(to);
}

const std::string& TFollow::Now(const std::string& path) const
{
    // The result refers to `path` itself or to text in the map, so it must not be kept past the
    // argument or a later Moved. RenameRows copies it.
    auto it = FNow.find(path);
    return it == FNow.end() ? path : it->second;
}

void TFollow::Apply(TList& list) const
{
    if (FNow.empty())
        return;
    // One lookup per entry, with no chaining: after B to C and then A to B, an entry A becomes B
    // and does not go on to C.
    for (int i = 0; i < list.Count(); ++i)
        if (auto it = FNow.find(list.Get(i)); it != FNow.end())
            list.Put(i, it->second);
}

void TRenameStep::Follow(const std::vector<std::pair<std::string, std::string>>& moved)
{
    if (moved.empty())
        return;
    TFollow follow;
    for (const auto& [from, to] : moved)
        follow.Moved(from, to);
    follow.Apply(FList);
    if (FOnMoved)
        for (const auto& [from, into] : moved)
            FOnMoved(from, into);
}

void TRenameStep::Undo(TOutcome& outcome)
{
    outcome.One = "This file was not renamed back:";
    outcome.Several = "These files were not renamed back:";
    std::vector<std::pair<std::string, std::string>> back;
    // Last renamed first: a name freed by a later rename is free again.
    for (auto it = FMoves.rbegin(); it != FMoves.rend(); ++it) {
        // An earlier Redo could not make this move, so the file is still at From.
        if (!it->Done)
            continue;
        if (const int error = MoveNoReplace(it->To, it->From); error != 0) {
            outcome.Failures.push_back(it->To + ": " + MoveError(error, platform::ExtractFileName(it->From)));
            continue;
        }
        it->Done = false;
        back.emplace_back(it->To, it->From);
    }
    // Only after the moves back, when the folders can have become empty.
    RemoveEmptyFolders(FFolders);
    Follow(back);
    FUndone = true;
    FList.SetRevision(FBefore);
}

void TRenameStep::Redo(TOutcome& outcome)
{
    outcome.One = "This file was not renamed again:";
    outcome.Several = "These files were not renamed again:";
    std::vector<std::pair<std::string, std::string>> again;
    // Forwards, because A to B must be made before B to C. A move that Undo could not take back
    // still has Done set and is skipped.
    for (TMove& move : FMoves) {
        if (move.Done)
            continue;
        if (std::string problem = MakeFoldersAgain(move.To, FFolders); !problem.empty()) {
            outcome.Failures.push_back(move.From + ": " + problem);
            continue;
        }
        if (const int error = MoveNoReplace(move.From, move.To); error != 0) {
            // Folders made just now for this move would otherwise stay behind empty.
            RemoveEmptyFolders(FFolders);
            outcome.Failures.push_back(move.From + ": " + MoveError(error, platform::ExtractFileName(move.To)));
            continue;
        }
        move.Done = true;
        again.emplace_back(move.From, move.To);
    }
    Follow(again);
    FUndone = false;
    FList.SetRevision(FAfter);
}

} // namespace session
