/*
 * Edits the vector of entries and reports each change. An edit that takes positions checks them
 * before it touches anything, then tells the watcher, and ends in Changed, which sets the new
 * revision before it calls OnChange, so a handler there already reads the new number. Calls with
 * nothing to do return without a report or a new revision.
 */
#include "session/List.h"

#include "platform/Errors.h"

#include <atomic>
#include <iterator>

namespace session {

namespace {

// Revisions are unique across every list of the process.
std::atomic<std::uint64_t> gNextRevision{1};

} // namespace

void TList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::EListError(index);
}

void TList::Changed()
{
    // The atomic increment gives lists changed on different threads different numbers. A list
    // never changed has 0, which the counter, starting at 1, does not hand out.
    FRevision = gNextRevision++;
    if (OnChange)
        OnChange();
}

const std::string& TList::Get(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TList::Put(int index, std::string text)
{
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)] = std::move(text);
    if (FWatcher)
        FWatcher->Changed(index, index);
    Changed();
}

void TList::Insert(int index, std::vector<std::string> texts)
{
    // Count itself is allowed here, unlike in CheckIndex, and appends.
    if (index < 0 || index > Count())
        throw platform::EListError(index);
    if (texts.empty())
        return;
    // The range is inclusive: three texts at 5 are reported as 5 to 7.
    const int last = index + static_cast<int>(texts.size()) - 1;
    if (FWatcher)
        FWatcher->BeginInsert(index, last);
    if (FItems.empty() && index == 0)
        FItems = std::move(texts);
    else
        FItems.insert(FItems.begin() + index, std::make_move_iterator(texts.begin()),
                      std::make_move_iterator(texts.end()));
    if (FWatcher)
        FWatcher->EndInsert();
    Changed();
}

std::vector<std::string> TList::Remove(int first, int last)
{
    // Both ends are checked before the test for an empty range, so Remove(0, -1) raises.
    CheckIndex(first);
    CheckIndex(last);
    if (last < first)
        return {};
    if (FWatcher)
        FWatcher->BeginRemove(first, last);
    std::vector<std::string> removed;
    if (first == 0 && last == Count() - 1) {
        removed = std::move(FItems);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        FItems.clear();
    } else {
        removed.assign(std::make_move_iterator(FItems.begin() + first),
                       std::make_move_iterator(FItems.begin() + last + 1));
        FItems.erase(FItems.begin() + first, FItems.begin() + last + 1);
    }
    if (FWatcher)
        FWatcher->EndRemove();
    Changed();
    return removed;
}

std::vector<std::string> TList::Replace(std::vector<std::string> items)
{
    if (FWatcher)
        FWatcher->BeginReset();
    std::vector<std::string> old = std::move(FItems);
    FItems = std::move(items);
    if (FWatcher)
        FWatcher->EndReset();
    Changed();
    return old;
}

void TList::Permute(const std::vector<std::uint32_t>& order)
{
    if (order.empty())
        return;
    if (order.size() > FItems.size())
        throw platform::EListError(static_cast<int>(order.size()) - 1);
    // A second vector is needed because moving in place would overwrite entries still to be read.
    // Entries a, b, c with order 2, 0, 1 become c, a, b. A position given twice would take a
    // string already moved out, hence the need for a permutation. Entries beyond the order's size
    // stay where they are.
    std::vector<std::string> moved(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        moved[i] = std::move(FItems[order[i]]);
    std::move(moved.begin(), moved.end(), FItems.begin());
    if (FWatcher)
        FWatcher->Changed(0, static_cast<int>(order.size()) - 1);
    Changed();
}

} // namespace session
