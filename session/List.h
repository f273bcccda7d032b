// TList: the file list of the running program, one path per entry, in
// playlist order, duplicates allowed. It is the one copy of the entries: the
// window's list view shows it through a watcher and keeps none of its own.
// These edits are the plain ones; the commands that can be undone
// (TSession) are made of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace session {

// Told of every change, before and after it (a view's model needs both).
class TListWatcher {
public:
    virtual ~TListWatcher() = default;
    virtual void BeginReset() {}
    virtual void EndReset() {}
    virtual void BeginInsert(int /*first*/, int /*last*/) {}
    virtual void EndInsert() {}
    virtual void BeginRemove(int /*first*/, int /*last*/) {}
    virtual void EndRemove() {}
    // Entries first..last hold other texts now.
    virtual void Changed(int /*first*/, int /*last*/) {}
};

class TList {
public:
    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    const std::vector<std::string>& Items() const { return FItems; }
    // Reading or writing an index outside 0..Count-1 raises
    // platform::EListError "List index out of bounds (%d)".
    const std::string& Get(int index) const;
    void Put(int index, std::string text);
    // Inserts before `index` (0..Count).
    void Insert(int index, std::vector<std::string> texts);
    // Removes the entries first..last and gives them back.
    std::vector<std::string> Remove(int first, int last);
    // Every entry replaced at once; gives the entries it held.
    std::vector<std::string> Replace(std::vector<std::string> items);
    // Entries 0..order.size()-1 take the entries at the positions `order`
    // gives (a permutation of them): entry i becomes the old entry order[i].
    void Permute(const std::vector<std::uint32_t>& order);

    // The state of the entries: a new number after every change, never one
    // given before, except that SetRevision puts an earlier one back (an
    // undo that has taken a change back exactly).
    std::uint64_t Revision() const { return FRevision; }
    void SetRevision(std::uint64_t revision) { FRevision = revision; }

    // One watcher (the window's model); null: none.
    void setWatcher(TListWatcher* watcher) { FWatcher = watcher; }
    // Called after every change (the kept list waits for the list to be
    // still).
    std::function<void()> OnChange;

private:
    void CheckIndex(int index) const;
    void Changed();

    std::vector<std::string> FItems;
    std::uint64_t FRevision = 0;
    TListWatcher* FWatcher = nullptr;
};

} // namespace session
