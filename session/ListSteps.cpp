/*
 * Undoes and redoes changes to a list by moving entry texts between the list and the step that
 * records the change. An Undo or Redo alters the list first, recounts the bytes where the step
 * holds texts, and last calls WasUndone or WasRedone, which sets the revision that Valid compares.
 * Removals and moves share two helpers that treat ascending positions as runs of neighbours,
 * taking runs out from the end and putting them in from the front.
 */
#include "session/ListSteps.h"

namespace session {

// Counts reserved memory, not used length: with 32-byte string objects, a vector with room for 10
// counts 320 bytes even if 3 are filled, and a text of capacity 40 adds 41, one of them for its
// closing zero.
std::int64_t EntryBytes(const std::vector<std::string>& entries)
{
    std::int64_t bytes = static_cast<std::int64_t>(entries.capacity() * sizeof(std::string));
    for (const std::string& entry : entries)
        if (entry.capacity() >= sizeof(std::string)) // past the string's own small buffer
            bytes += static_cast<std::int64_t>(entry.capacity()) + 1;
    return bytes;
}

namespace {

// Runs of neighbouring positions among ascending `rows`: [first, last] pairs.
template <class F>
void ForRunsFromTheEnd(const std::vector<int>& rows, F f)
{
    // Later runs go first, so taking one out does not shift the positions still to come. For rows
    // 2, 3, 7 the calls are f(2, 3) for row 7, then f(0, 2) for rows 2 and 3: indexes into `rows`,
    // the second one exclusive.
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        f(begin, end);
        end = begin;
    }
}

// Removes the entries at ascending `rows`, giving their texts in order.
std::vector<std::string> RemoveRows(TList& list, const std::vector<int>& rows)
{
    std::vector<std::string> removed(rows.size());
    ForRunsFromTheEnd(rows, [&](std::size_t begin, std::size_t end) {
        std::vector<std::string> run = list.Remove(rows[begin], rows[end - 1]);
        // Runs arrive last first, so each goes to its own index in `removed` to keep the texts in
        // the order of `rows`.
        std::move(run.begin(), run.end(), removed.begin() + static_cast<std::ptrdiff_t>(begin));
    });
    return removed;
}

// Puts `texts` back at ascending `rows` (their positions once all are in).
void InsertRows(TList& list, const std::vector<int>& rows, std::vector<std::string> texts)
{
    // Runs go in from the front because a row counts the entries put back before it. With rows 1
    // and 3 and the list a, c, inserting b at 1 gives a, b, c, and only then does position 3 exist
    // for d.
    for (std::size_t begin = 0; begin < rows.size();) {
        std::size_t end = begin + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        std::vector<std::string> run(std::make_move_iterator(texts.begin() + static_cast<std::ptrdiff_t>(begin)),
                                     std::make_move_iterator(texts.begin() + static_cast<std::ptrdiff_t>(end)));
        list.Insert(rows[begin], std::move(run));
        begin = end;
    }
}

} // namespace

void TInsertStep::Undo(TOutcome&)
{
    // Remove takes the last position inclusively: 3 entries at 5 are 5 to 7.
    FHeld = FList.Remove(FAt, FAt + FCount - 1);
    FBytes = EntryBytes(FHeld);
    WasUndone();
}

void TInsertStep::Redo(TOutcome&)
{
    FList.Insert(FAt, std::move(FHeld));
    // A moved-from vector need not be empty; clearing it makes the zero byte count true.
    FHeld.clear();
    FBytes = 0;
    WasRedone();
}

TRemoveStep::TRemoveStep(TList& list, std::string caption, std::uint64_t before, std::vector<int> rows,
                         std::vector<std::string> removed)
    : TListStep(list, std::move(caption), before), FRows(std::move(rows)), FHeld(std::move(removed)),
      FBytes(EntryBytes(FHeld))
{
}

std::int64_t TRemoveStep::Bytes() const
{
    return FBytes + static_cast<std::int64_t>(FRows.capacity() * sizeof(int));
}

void TRemoveStep::Undo(TOutcome&)
{
    InsertRows(FList, FRows, std::move(FHeld));
    FHeld.clear();
    FBytes = 0;
    WasUndone();
}

void TRemoveStep::Redo(TOutcome&)
{
    FHeld = RemoveRows(FList, FRows);
    FBytes = EntryBytes(FHeld);
    WasRedone();
}

std::int64_t TMoveStep::Bytes() const
{
    return static_cast<std::int64_t>(FRows.capacity() * sizeof(int));
}

void TMoveStep::Undo(TOutcome&)
{
    std::vector<std::string> block = FList.Remove(FAt, FAt + static_cast<int>(FRows.size()) - 1);
    InsertRows(FList, FRows, std::move(block));
    WasUndone();
}

void TMoveStep::Redo(TOutcome&)
{
    // FAt is a position in the list without the moved rows, so they must come out first. Moving
    // rows 0 and 2 of a, b, c, d to 2 leaves b, d and then gives b, d, a, c.
    FList.Insert(FAt, RemoveRows(FList, FRows));
    WasRedone();
}

std::int64_t TPermuteStep::Bytes() const
{
    return static_cast<std::int64_t>(FOrder.capacity() * sizeof(std::uint32_t));
}

void TPermuteStep::Undo(TOutcome&)
{
    // Entry order[i] has to return to i, so the order {2, 0, 1} has the inverse {1, 2, 0}. This
    // needs every index to occur exactly once in FOrder.
    std::vector<std::uint32_t> inverse(FOrder.size());
    for (std::size_t i = 0; i < FOrder.size(); ++i)
        inverse[FOrder[i]] = static_cast<std::uint32_t>(i);
    FList.Permute(inverse);
    WasUndone();
}

void TPermuteStep::Redo(TOutcome&)
{
    FList.Permute(FOrder);
    WasRedone();
}

void TReplaceStep::Swap()
{
    // Replace hands back what the list showed, so one exchange serves both directions; the bytes
    // are recounted because the two sets of entries differ.
    FHeld = FList.Replace(std::move(FHeld));
    FBytes = EntryBytes(FHeld);
}

} // namespace session
