// The steps of list changes. Each holds the change, not copies of the list:
// an insert holds nothing while it is done and the inserted entries while it
// is undone, a removal the removed entries while it is done, a move the
// positions, a shuffle the order it made, a replacement of every entry the
// entries the list does not show at the moment. Undo and redo move entries
// between the list and the step, so no entry is ever held twice.
#pragma once

#include "session/History.h"
#include "session/List.h"

#include <cstdint>
#include <string>
#include <vector>

namespace session {

// The bytes a list step counts for `entries`.
std::int64_t EntryBytes(const std::vector<std::string>& entries);

// What every list step has: the list, its caption, and the list's revision
// before and after the change, so that a step finds the list as it left it
// or knows that it cannot.
class TListStep : public TStep {
public:
    std::string Caption() const override { return FCaption; }
    bool Valid() const override { return FList.Revision() == (FUndone ? FBefore : FAfter); }

protected:
    // Made right after the change; `before`: the list's revision before it.
    TListStep(TList& list, std::string caption, std::uint64_t before)
        : FList(list), FCaption(std::move(caption)), FBefore(before), FAfter(list.Revision())
    {
    }
    // Call at the end of Undo and Redo.
    void WasUndone() { FUndone = true; FList.SetRevision(FBefore); }
    void WasRedone() { FUndone = false; FList.SetRevision(FAfter); }

    TList& FList;

private:
    std::string FCaption;
    std::uint64_t FBefore;
    std::uint64_t FAfter;
    bool FUndone = false;
};

// `count` entries inserted at `at`.
class TInsertStep final : public TListStep {
public:
    TInsertStep(TList& list, std::string caption, std::uint64_t before, int at, int count)
        : TListStep(list, std::move(caption), before), FAt(at), FCount(count)
    {
    }
    void Undo(TOutcome&) override;
    void Redo(TOutcome&) override;
    std::int64_t Bytes() const override { return FBytes; }

private:
    int FAt, FCount;
    std::vector<std::string> FHeld;
    std::int64_t FBytes = 0;
};

// The entries at `rows` (ascending) removed; `removed` are their texts.
class TRemoveStep final : public TListStep {
public:
    TRemoveStep(TList& list, std::string caption, std::uint64_t before, std::vector<int> rows,
                std::vector<std::string> removed);
    void Undo(TOutcome&) override;
    void Redo(TOutcome&) override;
    std::int64_t Bytes() const override;

private:
    std::vector<int> FRows;
    std::vector<std::string> FHeld;
    std::int64_t FBytes = 0;
};

// The entries at `rows` (ascending) moved as a block to stand from `at`.
class TMoveStep final : public TListStep {
public:
    TMoveStep(TList& list, std::string caption, std::uint64_t before, std::vector<int> rows, int at)
        : TListStep(list, std::move(caption), before), FRows(std::move(rows)), FAt(at)
    {
    }
    void Undo(TOutcome&) override;
    void Redo(TOutcome&) override;
    std::int64_t Bytes() const override;

private:
    std::vector<int> FRows;
    int FAt;
};

// Entry i took the entry at order[i] (a shuffle).
class TPermuteStep final : public TListStep {
public:
    TPermuteStep(TList& list, std::string caption, std::uint64_t before, std::vector<std::uint32_t> order)
        : TListStep(list, std::move(caption), before), FOrder(std::move(order))
    {
    }
    void Undo(TOutcome&) override;
    void Redo(TOutcome&) override;
    std::int64_t Bytes() const override;

private:
    std::vector<std::uint32_t> FOrder;
};

// Every entry replaced (a folder load, a playlist opened, Clear); `old` are
// the entries before.
class TReplaceStep final : public TListStep {
public:
    TReplaceStep(TList& list, std::string caption, std::uint64_t before, std::vector<std::string> old)
        : TListStep(list, std::move(caption), before), FHeld(std::move(old)), FBytes(EntryBytes(FHeld))
    {
    }
    void Undo(TOutcome&) override { Swap(); WasUndone(); }
    void Redo(TOutcome&) override { Swap(); WasRedone(); }
    std::int64_t Bytes() const override { return FBytes; }

private:
    void Swap();
    std::vector<std::string> FHeld;
    std::int64_t FBytes;
};

} // namespace session
