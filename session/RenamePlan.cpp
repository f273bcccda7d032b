/*
 * Turns a batch of paths into rows of old and new names and decides which of them may be renamed,
 * only looking at the disk. PlanRenames first builds a name for each distinct path, then hands the
 * rows to MarkConflicts, which needs all the names at once. That step compares the names with each
 * other before it checks the folders and targets on disk. A row that fails a check keeps its place
 * and gets a state and a reason.
 */
#include "session/RenamePlan.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

namespace session {

namespace {

TPlanState StateOf(TNameProblem problem)
{
    switch (problem) {
    case TNameProblem::npMissing: return TPlanState::psMissing;
    case TNameProblem::npTooLong: return TPlanState::psTooLong;
    case TNameProblem::npRefused: return TPlanState::psRefused;
    case TNameProblem::npNone: break;
    }
    return TPlanState::psRename;
}

// Folds ASCII letters only; bytes of other UTF-8 characters must be equal.
bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// What the folders on the way to a new path are: all there, one missing
// (the rename makes it, and everything after it: no file of the new name
// can exist), or one that cannot be used.
struct TFolders {
    bool Missing = false;
    std::string Problem;
};

// The folders of `path`'s last `folders` parts; `seen` keeps what each
// innermost folder gave, for the next rows.
TFolders FoldersOnTheWay(const std::string& path, std::size_t folders, std::unordered_map<std::string, TFolders>& seen)
{
    std::vector<std::size_t> ends; // the ends of the folder parts, last first
    std::size_t end = path.rfind('/');
    // For "/m/A/B/t.mp3" and 2 folders this collects the ends of "/m/A/B" and "/m/A". The test for
    // end > 0 stops at the root.
    for (std::size_t i = 0; i < folders && end != std::string::npos && end > 0; ++i) {
        ends.push_back(end);
        end = path.rfind('/', end - 1);
    }
    if (ends.empty())
        return {};
    if (auto it = seen.find(path.substr(0, ends.front())); it != seen.end())
        return it->second;
    TFolders result;
    // Goes from the outermost folder inwards, so the first missing one settles the rest.
    for (auto it = ends.rbegin(); it != ends.rend() && result.Problem.empty(); ++it) {
        const std::string folder = path.substr(0, *it);
        struct stat st;
        // lstat does not follow links, so a link that leads to a folder is still seen as a link
        // and refused.
        if (::lstat(folder.c_str(), &st) != 0) {
            result.Missing = true;
            break;
        }
        if (S_ISLNK(st.st_mode))
            result.Problem = "the folder \"" + folder + "\" is a symbolic link";
        else if (!S_ISDIR(st.st_mode))
            result.Problem = "\"" + folder + "\" exists and is not a folder";
    }
    seen.emplace(path.substr(0, ends.front()), result);
    return result;
}

} // namespace

std::size_t TPlan::Count(TPlanState state) const
{
    std::size_t n = 0;
    for (const TPlanRow& row : Rows)
        n += row.State == state;
    return n;
}

std::size_t TPlan::LeftOut() const
{
    std::size_t n = 0;
    for (const TPlanRow& row : Rows)
        n += row.LeftOut();
    return n;
}

// Clashes are collected in full before any state changes, since a row's clash may only show up
// further down.
void MarkConflicts(std::vector<TPlanRow>& rows)
{
    // Two files of the batch with one new name: both are left out. A file
    // keeping its name holds it against the others.
    std::unordered_map<std::string_view, std::size_t> first;
    std::vector<bool> shared(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].State != TPlanState::psRename && rows[i].State != TPlanState::psSame)
            continue;
        // The map keeps the first row with a name, and each later one marks both itself and that
        // row. The keys are views into `rows`, so New must not change while the maps are in use.
        auto [it, fresh] = first.emplace(rows[i].New, i);
        if (!fresh) {
            shared[i] = true;
            shared[it->second] = true;
        }
    }
    std::unordered_map<std::string_view, std::string_view> byNew;
    std::unordered_map<std::string, TFolders> seen;
    // emplace keeps the first row's old path for each shared name, so the later rows can name it
    // in their reason.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (shared[i])
            byNew.emplace(rows[i].New, rows[i].Old);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TPlanRow& row = rows[i];
        if (shared[i]) {
            // Its file stays where it is; only the rows that wanted its name are left out.
            if (row.State == TPlanState::psSame)
                continue;
            const std::string_view other = byNew[row.New];
            row.State = TPlanState::psDuplicate;
            // The row that finds its own path here is the first with the name, so its reason
            // speaks of "another file" instead.
            row.Reason = other == row.Old ? "another file of this rename would get the name \"" + row.New + "\""
                                          : "\"" + std::string(other) + "\" would get the same name \"" + row.New + "\"";
            continue;
        }
        if (row.State != TPlanState::psRename)
            continue;
        const TFolders folders = FoldersOnTheWay(row.New, row.Folders, seen);
        if (!folders.Problem.empty()) {
            row.State = TPlanState::psRefused;
            row.Reason = folders.Problem;
            continue;
        }
        struct stat target, source;
        // Nothing can exist below a missing folder, so the target is not looked up.
        if (folders.Missing || ::lstat(row.New.c_str(), &target) != 0)
            continue;
        // A change of letter case alone, on a file system that ignores it:
        // the new name finds the file itself.
        if (::lstat(row.Old.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
            source.st_ino == target.st_ino && SameLetters(row.Old, row.New))
            continue;
        // The disk is judged as it is now: with A to B and B to C in one batch, A is left out
        // because B still exists.
        row.State = TPlanState::psExists;
        row.Reason = std::string(S_ISDIR(target.st_mode) ? "a folder" : "a file") + " named \"" + row.New +
                     "\" exists";
    }
}

TPlan PlanRenames(const std::vector<std::string>& paths, const TPattern& pattern, const TNameOptions& options,
                  const TReadValues& read, const TProgress& progress)
{
    TPlan plan;
    // Holds views into `paths`, which outlives it. Duplicates are found by exact text, so two
    // spellings of one path make two rows.
    std::unordered_set<std::string_view> seen;
    const auto total = static_cast<std::int64_t>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (progress && !progress(static_cast<std::int64_t>(i), total)) {
            // The rows made so far are kept and still checked for conflicts below.
            plan.Complete = false;
            break;
        }
        if (!seen.insert(paths[i]).second)
            continue;
        TPlanRow row;
        row.Old = paths[i];
        std::string error;
        const std::unique_ptr<TNameValues> values = read(row.Old, error);
        if (!values) {
            row.State = TPlanState::psRefused;
            row.Reason = error;
            plan.Rows.push_back(std::move(row));
            continue;
        }
        TBuiltName built = BuildName(pattern, *values, row.Old, options);
        if (built.Problem != TNameProblem::npNone) {
            row.State = StateOf(built.Problem);
            row.Reason = std::move(built.Reason);
        } else {
            row.New = std::move(built.Path);
            // The last part is the file's name, so three parts give 2 folders.
            row.Folders = built.Parts.size() - 1;
            row.State = row.New == row.Old ? TPlanState::psSame : TPlanState::psRename;
        }
        plan.Rows.push_back(std::move(row));
    }
    // Must come after the loop: a clash can be with any row of the batch.
    MarkConflicts(plan.Rows);
    return plan;
}

// A row that has its new name already takes the arrow form too, with the same path on both sides.
std::string RowText(const TPlanRow& row)
{
    if (row.LeftOut())
        return row.Old + ": " + row.Reason;
    return row.Old + " -> " + row.New;
}

} // namespace session
