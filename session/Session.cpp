/*
 * Carries out the commands on the list and the files, and records each change as a step in
 * History. The list commands share one pattern: return early if there is nothing to do, read the
 * revision, change the list, then add a step holding that revision and what is needed to reverse
 * the change. The two rename commands move files first, let the list follow through TFollow, call
 * OnMoved, and add the step last. WriteTags differs in that a TTagKeeper must agree to keep the
 * old tags before the first file is written.
 */
#include "session/Session.h"

#include "session/ListSteps.h"
#include "session/RenameRun.h"
#include "session/Shuffle.h"
#include "session/TagSteps.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace session {

void TSession::Insert(int at, std::vector<std::string> entries, std::string caption)
{
    if (entries.empty())
        return;
    // Made a real position here, because the step stores `at` as well.
    if (at < 0)
        at = List.Count();
    const std::uint64_t before = List.Revision();
    // Counted before the entries are moved into the list.
    const int count = static_cast<int>(entries.size());
    List.Insert(at, std::move(entries));
    History.Add(std::make_unique<TInsertStep>(List, std::move(caption), before, at, count));
}

void TSession::DeleteRows(const std::vector<int>& rows, std::string caption)
{
    if (rows.empty())
        return;
    const std::uint64_t before = List.Revision();
    // Filled from the back but kept in the order of `rows`, so removed[k] is the entry that stood
    // at rows[k].
    std::vector<std::string> removed(rows.size());
    // From the end, one run of neighbouring entries at a time.
    for (std::size_t end = rows.size(); end > 0;) {
        // Working from the end keeps the smaller row numbers valid. With rows {2, 3, 7}, entry 7
        // goes first into removed[2], then the run 2 to 3 goes into removed[0] and removed[1].
        // This needs `rows` ascending and without duplicates: a row given twice would also take
        // the entry that moved up into its place.
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        std::vector<std::string> run = List.Remove(rows[begin], rows[end - 1]);
        std::move(run.begin(), run.end(), removed.begin() + static_cast<std::ptrdiff_t>(begin));
        end = begin;
    }
    History.Add(std::make_unique<TRemoveStep>(List, std::move(caption), before, rows, std::move(removed)));
}

void TSession::Replace(std::vector<std::string> entries, std::string caption)
{
    if (entries == List.Items())
        return; // nothing changes: the step before stays the one to undo
    const std::uint64_t before = List.Revision();
    std::vector<std::string> old = List.Replace(std::move(entries));
    History.Add(std::make_unique<TReplaceStep>(List, std::move(caption), before, std::move(old)));
}

namespace {

// A string list over positions: Get and Put move positions, not texts.
class TPositions {
public:
    // Only a reference is held: the shuffle writes straight into the caller's vector, which must
    // outlive this object.
    explicit TPositions(std::vector<std::uint32_t>& order) : FOrder(order) {}
    std::int32_t Count() const { return static_cast<std::int32_t>(FOrder.size()); }
    std::uint32_t Get(std::int32_t i) const { return FOrder[static_cast<std::size_t>(i)]; }
    void Put(std::int32_t i, std::uint32_t position) { FOrder[static_cast<std::size_t>(i)] = position; }

private:
    std::vector<std::uint32_t>& FOrder;
};

} // namespace

void TSession::Shuffle(std::int32_t count, std::string caption)
{
    const std::int32_t entries = List.Count();
    std::int32_t n = count;
    // With 10 entries, a count of 4 gives n = 4 and a count of 0 or 25 gives 10. A negative count
    // stays negative and ends at the next test.
    if (count == 0 || count > entries)
        n = entries;
    if (n <= 0)
        return;
    // Starts as 0, 1, ... n-1 and is shuffled in place of the texts, so the same numbers can serve
    // both Permute and the step.
    std::vector<std::uint32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0u);
    TPositions positions(order);
    ShuffleStrings(positions, n);
    const std::uint64_t before = List.Revision();
    List.Permute(order);
    History.Add(std::make_unique<TPermuteStep>(List, std::move(caption), before, std::move(order)));
}

bool TSession::MoveRows(const std::vector<int>& rows, int target, std::string caption)
{
    // The binary search needs `rows` ascending; a target of -1 is not a row and passes.
    if (rows.empty() || std::binary_search(rows.begin(), rows.end(), target))
        return false;
    const std::uint64_t before = List.Revision();
    std::vector<std::string> block(rows.size());
    // Taken out from the end as in DeleteRows, while `block` keeps the rows' order.
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        std::vector<std::string> run = List.Remove(rows[begin], rows[end - 1]);
        std::move(run.begin(), run.end(), block.begin() + static_cast<std::ptrdiff_t>(begin));
        end = begin;
    }
    int at = List.Count();
    if (target >= 0) {
        // The target's position once the block is out.
        at = target - static_cast<int>(std::lower_bound(rows.begin(), rows.end(), target) - rows.begin());
        if (target > rows.front())
            ++at;
    }
    List.Insert(at, std::move(block));
    History.Add(std::make_unique<TMoveStep>(List, std::move(caption), before, rows, at));
    return true;
}

TSession::TRenamed TSession::RenameRows(const std::vector<int>& rows,
                                         const std::function<TNewName(const std::string& path)>& nameOf, TJob& job,
                                         const std::string& caption, bool counted)
{
    TRenamed result;
    const std::uint64_t before = List.Revision();
    // The files renamed so far: a later entry of one of them follows it.
    TFollow follow;
    std::vector<TRenameStep::TMove> moves;
    // Taken once: no command removes entries while this one runs.
    const auto count = static_cast<std::int64_t>(rows.size());
    // Done grows only after an entry has been handled, renamed or not, so when Step stops the loop
    // it is the number of entries gone through.
    for (; result.Done < count && job.Step(result.Done, count); ++result.Done) {
        const int i = rows[static_cast<std::size_t>(result.Done)];
        // A copy, since Moved changes the map below. If this file was already renamed through an
        // earlier entry, the entry is brought up to date first, so that nameOf gets a path that
        // exists.
        std::string path = follow.Now(List.Get(i));
        if (path != List.Get(i))
            List.Put(i, path);
        const TNewName name = nameOf(path);
        if (name.Name.empty()) {
            // No name and no reason means the file is already named as it should be, which is not
            // a failure.
            if (!name.Reason.empty())
                result.Failures.push_back(path + ": " + name.Reason);
            continue;
        }
        if (std::string newPath = MoveToName(path, name.Name, result.Failures); !newPath.empty()) {
            List.Put(i, newPath); // the selection stays
            follow.Moved(path, newPath);
            moves.push_back({path, std::move(newPath)});
        }
    }
    // Every other entry of a renamed file follows it too.
    follow.Apply(List);
    result.Moved = static_cast<std::int64_t>(moves.size());
    if (moves.empty())
        return result;
    if (OnMoved)
        for (const TRenameStep::TMove& move : moves)
            OnMoved(move.From, move.To);
    // Built before `moves` is handed over, as the number of files is needed.
    const std::string named = counted ? caption + " (" + std::to_string(moves.size()) + " files)" : caption;
    // The step keeps a reference to OnMoved, not a copy, so undo and redo call the handler set at
    // that time.
    History.Add(std::make_unique<TRenameStep>(List, named, std::move(moves), OnMoved, before));
    return result;
}

TSession::TRenamed TSession::RenamePlanned(const TPlan& plan, TJob& job, const std::string& caption, bool counted)
{
    TRenamed result;
    const std::uint64_t before = List.Revision();
    // RunPlan is not given the list; the entries catch up afterwards, in one pass.
    TRenameRecord record =
        RunPlan(plan, [&job](std::int64_t done, std::int64_t total) { return job.Step(done, total); });
    result.Failures = std::move(record.Failures);
    result.Done = record.Done;
    result.Moved = static_cast<std::int64_t>(record.Moves.size());
    if (record.Moves.empty())
        return result;
    TFollow follow;
    std::vector<TRenameStep::TMove> moves;
    moves.reserve(record.Moves.size());
    for (TRenameMove& move : record.Moves) {
        // Before the next statement, which moves both strings out of the record.
        follow.Moved(move.From, move.To);
        moves.push_back({std::move(move.From), std::move(move.To)});
    }
    follow.Apply(List);
    if (OnMoved)
        for (const TRenameStep::TMove& move : moves)
            OnMoved(move.From, move.To);
    const std::string named = counted ? caption + " (" + std::to_string(moves.size()) + " files)" : caption;
    History.Add(std::make_unique<TRenameStep>(List, named, std::move(moves), OnMoved, before, std::move(record.Folders)));
    return result;
}

TSession::TWritten TSession::WriteTags(const std::vector<std::string>& paths, const TEditOf& editOf, TJob& job,
                                      const std::string& caption)
{
    TWritten result;
    TTagKeeper keeper(History, caption);
    // Refused before anything is written, so all the files are as they were.
    if (!keeper.Keep(paths)) {
        result.Refused = true;
        return result;
    }
    const auto count = static_cast<std::int64_t>(paths.size());
    // Refers to `result` and `keeper`, which are declared before the group and so outlive it. Only
    // a file reported without an error is passed to the keeper.
    const auto written = [&](const std::string& path, const std::string& error) {
        if (!error.empty()) {
            result.Failures.push_back(error);
        } else {
            keeper.Written(path);
            ++result.Written;
        }
    };
    // The files are written in groups synced together (id3v2/WriteGroup.h);
    // a group's files are reported when it is done.
    id3v2::TWriteGroup group(written);
    for (; result.Done < count && job.Step(result.Done, count); ++result.Done) {
        const std::string& path = paths[static_cast<std::size_t>(result.Done)];
        const TFileEdit edit = editOf(static_cast<std::size_t>(result.Done), path);
        if (edit.Options.KeepModificationTime) {
            // A group does not give back modification times: this file alone.
            written(path, WriteTagEdit(path, edit.Edits, edit.Options));
        } else if (std::string error = WriteTagEdit(path, edit.Edits, edit.Options, group); !error.empty()) {
            // An error known at once is added here, while the group's own results come later
            // through `written`, so failures need not be in the order of `paths`.
            result.Failures.push_back(std::move(error));
        }
    }
    // Needed after a stop too: files already handed to the last group are finished and counted
    // before the result is returned.
    group.Finish();
    return result;
}

} // namespace session
