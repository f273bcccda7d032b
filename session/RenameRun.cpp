#include "session/RenameRun.h"

#include "platform/Errors.h"
#include "platform/Path.h"
#include "platform/Rename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>

namespace session {

namespace {

int Move(const TMoveFile& move, const std::string& from, const std::string& to)
{
    return move ? move(from, to) : platform::RenameNoReplace(from, to);
}

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Whether an EEXIST for a move from `from` to `to` means the new name found
// the file itself: only letter case differs, and the name is no other file.
bool FoundItself(const std::string& from, const std::string& to)
{
    if (!SameLetters(from, to))
        return false;
    struct stat a, b;
    if (::lstat(to.c_str(), &b) != 0)
        return errno == ENOENT;
    return ::lstat(from.c_str(), &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folders on the way to a new path that do not exist yet are made,
// outermost first, and added to `made`. "" or why not. `known` (when given)
// holds folders found or made before in this run; they are not looked at
// again.
std::string MakeFolders(const std::string& path, std::size_t folders, std::vector<std::string>& made,
                        std::unordered_set<std::string>* known = nullptr)
{
    if (folders == 0)
        return {};
    if (known && known->count(path.substr(0, path.rfind('/'))))
        return {};
    std::vector<std::size_t> ends;
    std::size_t end = path.rfind('/');
    for (std::size_t i = 0; i < folders && end != std::string::npos && end > 0; ++i) {
        ends.push_back(end);
        end = path.rfind('/', end - 1);
    }
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        const std::string folder = path.substr(0, *it);
        if (known && known->count(folder))
            continue;
        if (::mkdir(folder.c_str(), 0777) == 0) {
            made.push_back(folder);
            if (known)
                known->insert(folder);
            continue;
        }
        const int error = errno;
        struct stat st;
        if (error == EEXIST && ::lstat(folder.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                if (known)
                    known->insert(folder);
                continue;
            }
            return "\"" + folder + "\" exists and is not a folder";
        }
        return "the folder \"" + folder + "\" cannot be made: " + platform::IoErrorText(error);
    }
    return {};
}

// Removes the folders of `made` from index `from` on, the last made first,
// each only when it is empty.
void RemoveEmpty(std::vector<std::string>& made, std::size_t from)
{
    while (made.size() > from) {
        ::rmdir(made.back().c_str());
        made.pop_back();
    }
}

// The folders a move into `to` needs, of those the rename made.
std::size_t FoldersOf(const std::string& to, const std::vector<std::string>& made)
{
    std::size_t n = 0;
    for (const std::string& folder : made)
        if (to.size() > folder.size() && to.compare(0, folder.size(), folder) == 0 && to[folder.size()] == '/')
            ++n;
    return n;
}

} // namespace

std::string MoveErrorText(int error, const std::string& to)
{
    return error == EEXIST ? "a file named \"" + to + "\" exists" : platform::IoErrorText(error);
}

int MoveNoReplace(const std::string& from, const std::string& to, const TMoveFile& move)
{
    const int error = Move(move, from, to);
    if (error != EEXIST || !FoundItself(from, to))
        return error;
    // Through a free name beside it: the file is under one of three names
    // at every moment, and never replaces one.
    for (int n = 1; n < 100; ++n) {
        const std::string between = from + ".trackmill-case-" + std::to_string(n);
        const int first = Move(move, from, between);
        if (first == EEXIST)
            continue;
        if (first != 0)
            return first;
        const int second = Move(move, between, to);
        if (second != 0)
            Move(move, between, from);
        return second;
    }
    return EEXIST;
}

TRenameRecord RunPlan(const TPlan& plan, const TProgress& progress, const TMoveFile& move)
{
    TRenameRecord record;
    std::unordered_set<std::string> known;
    const auto total = static_cast<std::int64_t>(plan.Rows.size());
    for (std::size_t i = 0; i < plan.Rows.size(); ++i) {
        if (progress && !progress(static_cast<std::int64_t>(i), total)) {
            record.Complete = false;
            break;
        }
        record.Done = static_cast<std::int64_t>(i) + 1;
        const TPlanRow& row = plan.Rows[i];
        if (row.State != TPlanState::psRename)
            continue;
        const std::size_t madeBefore = record.Folders.size();
        // Folders made for a file that then stays are removed again.
        auto removeMade = [&] {
            for (std::size_t f = madeBefore; f < record.Folders.size(); ++f)
                known.erase(record.Folders[f]);
            RemoveEmpty(record.Folders, madeBefore);
        };
        if (std::string problem = MakeFolders(row.New, row.Folders, record.Folders, &known); !problem.empty()) {
            removeMade();
            record.Failures.push_back(row.Old + ": " + problem);
            continue;
        }
        if (const int error = MoveNoReplace(row.Old, row.New, move); error != 0) {
            removeMade();
            record.Failures.push_back(row.Old + ": " + MoveErrorText(error, row.New));
            continue;
        }
        record.Moves.push_back({row.Old, row.New, true});
    }
    return record;
}

std::string MakeFoldersAgain(const std::string& to, const std::vector<std::string>& folders)
{
    std::vector<std::string> made;
    if (std::string problem = MakeFolders(to, FoldersOf(to, folders), made); !problem.empty()) {
        RemoveEmpty(made, 0);
        return problem;
    }
    return {};
}

void RemoveEmptyFolders(const std::vector<std::string>& folders)
{
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        ::rmdir(it->c_str()); // only when empty: a file put there since keeps it
}

void UndoRenames(TRenameRecord& record, std::vector<std::string>& failures, const TMoveFile& move)
{
    for (auto it = record.Moves.rbegin(); it != record.Moves.rend(); ++it) {
        if (!it->Done)
            continue;
        if (const int error = MoveNoReplace(it->To, it->From, move); error != 0) {
            failures.push_back(it->To + ": " + MoveErrorText(error, it->From));
            continue;
        }
        it->Done = false;
    }
    RemoveEmptyFolders(record.Folders);
}

void RedoRenames(TRenameRecord& record, std::vector<std::string>& failures, const TMoveFile& move)
{
    for (TRenameMove& m : record.Moves) {
        if (m.Done)
            continue;
        if (std::string problem = MakeFoldersAgain(m.To, record.Folders); !problem.empty()) {
            failures.push_back(m.From + ": " + problem);
            continue;
        }
        if (const int error = MoveNoReplace(m.From, m.To, move); error != 0) {
            RemoveEmptyFolders(record.Folders);
            failures.push_back(m.From + ": " + MoveErrorText(error, m.To));
            continue;
        }
        m.Done = true;
    }
}

} // namespace session
