/*
 * Moves steps between a done and an undone stack: Undo runs the newest done step backwards and
 * puts it on the redo side, and Redo does the reverse. FBytes is the sum over both stacks, so
 * whatever adds, drops or runs a step must adjust it. An invalid newest step empties both stacks
 * before anything is run.
 */
#include "session/History.h"

namespace session {

std::string TOutcome::Text() const
{
    if (Failures.empty())
        return {};
    std::string text = Failures.size() == 1 ? One : Several;
    for (const std::string& failure : Failures)
        text += "\n" + failure;
    return text;
}

void THistory::Changed()
{
    if (OnChange)
        OnChange();
}

void THistory::Add(std::unique_ptr<TStep> step)
{
    for (const auto& undone : FUndone)
        FBytes -= undone->Bytes();
    FUndone.clear();
    FBytes += step->Bytes();
    FDone.push_back(std::move(step));
    Trim();
    Changed();
}

void THistory::Trim()
{
    // Redo steps count towards the limit, but only the oldest done steps are dropped. With 100
    // kept, a further Add makes 101 and the front goes; a single step larger than Bound stays.
    while (FDone.size() > 1 && (FDone.size() + FUndone.size() > MaxSteps || FBytes > Bound)) {
        FBytes -= FDone.front()->Bytes();
        FDone.pop_front();
    }
}

void THistory::Clear()
{
    FDone.clear();
    FUndone.clear();
    FBytes = 0;
    Changed();
}

void THistory::DropInvalid(std::deque<std::unique_ptr<TStep>>& side)
{
    if (side.empty() || side.back()->Valid())
        return;
    // The list changed without a step: no step of either side can be
    // trusted to find what it changed.
    FDone.clear();
    FUndone.clear();
    FBytes = 0;
}

bool THistory::CanUndo() const
{
    return !FDone.empty() && FDone.back()->Valid();
}

bool THistory::CanRedo() const
{
    return !FUndone.empty() && FUndone.back()->Valid();
}

std::string THistory::UndoCaption() const
{
    return CanUndo() ? FDone.back()->Caption() : std::string();
}

std::string THistory::RedoCaption() const
{
    return CanRedo() ? FUndone.back()->Caption() : std::string();
}

TOutcome THistory::Undo()
{
    TOutcome outcome;
    DropInvalid(FDone);
    if (FDone.empty()) {
        Changed();
        return outcome;
    }
    std::unique_ptr<TStep> step = std::move(FDone.back());
    FDone.pop_back();
    // A step may hold a different number of bytes after it has run, so its size is taken off
    // before and added again after.
    FBytes -= step->Bytes();
    step->Undo(outcome);
    FBytes += step->Bytes();
    FUndone.push_back(std::move(step));
    Changed();
    return outcome;
}

TOutcome THistory::Redo()
{
    TOutcome outcome;
    DropInvalid(FUndone);
    if (FUndone.empty()) {
        Changed();
        return outcome;
    }
    std::unique_ptr<TStep> step = std::move(FUndone.back());
    FUndone.pop_back();
    FBytes -= step->Bytes();
    step->Redo(outcome);
    FBytes += step->Bytes();
    FDone.push_back(std::move(step));
    // The step may have grown while it ran, so the bounds are applied again.
    Trim();
    Changed();
    return outcome;
}

} // namespace session
