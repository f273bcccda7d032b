// Undo and redo, many levels. Every change of the list or the files is a
// step, made by the command that changed them, that takes itself back and
// forth. The history keeps up to MaxSteps steps; while the kept steps
// together hold more than Bound bytes the oldest go first, but the newest
// step is always kept.
//
// A step may be taken back only in part (a file changed since is left
// alone): it then goes to the redo side all the same, and its redo redoes
// only what was undone. What could not be done is given back as failures,
// each naming the file and the reason, under a heading for one or several.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace session {

// What an undo or a redo could not do.
struct TOutcome {
    std::string One;     // heading for one failure: "This file was not renamed back:"
    std::string Several; // heading for more
    std::vector<std::string> Failures;
    // "heading\nfailure\n..."; empty when nothing failed.
    std::string Text() const;
};

class TStep {
public:
    virtual ~TStep() = default;
    // What the menu names: "Shuffle", "Rename All (27 files)".
    virtual std::string Caption() const = 0;
    virtual void Undo(TOutcome& outcome) = 0;
    virtual void Redo(TOutcome& outcome) = 0;
    // The bytes the step holds (texts, tag bytes), for the bound.
    virtual std::int64_t Bytes() const = 0;
    // False when what the step would take back is no longer there (the
    // list was changed by something that made no step): the history then
    // forgets it and every step before it.
    virtual bool Valid() const { return true; }
};

class THistory {
public:
    static constexpr std::size_t MaxSteps = 100;
    static constexpr std::int64_t DefaultBound = std::int64_t(64) << 20;

    // A new step: the redo side is forgotten, the oldest steps go as the
    // bounds say.
    void Add(std::unique_ptr<TStep> step);
    void Clear();

    bool CanUndo() const;
    bool CanRedo() const;
    // The caption of the step an undo or a redo would take; "" when none.
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    // Takes the newest step back (or forth); nothing when there is none.
    TOutcome Undo();
    TOutcome Redo();

    std::size_t UndoCount() const { return FDone.size(); }
    std::size_t RedoCount() const { return FUndone.size(); }
    // The bytes all kept steps hold.
    std::int64_t Bytes() const { return FBytes; }

    // The byte bound; tests lower it.
    std::int64_t Bound = DefaultBound;
    // Called after every change of the history (the menu follows it).
    std::function<void()> OnChange;

private:
    void Trim();
    void Changed();
    void DropInvalid(std::deque<std::unique_ptr<TStep>>& side);

    std::deque<std::unique_ptr<TStep>> FDone;   // oldest first
    std::deque<std::unique_ptr<TStep>> FUndone; // the next redo last
    std::int64_t FBytes = 0;
};

} // namespace session
