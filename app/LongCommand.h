// TLongCommand: the one long command of the window at a time (a folder load,
// Calculate, Build, Rename All, a batch write), with its progress and its
// cancel.
//
// It is the session's job (session/Job.h) for the long operations of the
// session, and a command takes the session's busy state (TSession::Work)
// for its whole run. While a command runs:
//   - the window is told (OnBusyChange) at its start and end, and enables
//     its commands from that (TForm1::UpdateCommands);
//   - the progress box shows how far it is ("Reading 1,204 of 5,000 files",
//     or the text the command gives, such as the folder being scanned);
//   - the Cancel button is shown and Esc is bound to it; either one (or
//     Cancel() itself, as closing the window does) asks the command to stop.
//     The command looks at Cancelled() after each file and ends there,
//     keeping what it has done;
//   - calls handed to WhenIdle (a hand-over from a second launch, a drop)
//     wait, and run in their order once it has ended; Busy() tells a
//     periodic caller (Follow) to wait too.
//
// A command takes the state with a TLongCommand::TRun; a second one asked to
// start while one runs does not start (its TRun is false), so nothing runs
// inside another. Step() pumps the window's messages between files, so the
// window stays responsive: selecting, scrolling and the player panel go on
// working.
#pragma once

#include "session/Job.h"

#include <QString>

#include <cstdint>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QObject;
class QWidget;

class TLongCommand final : public session::TJob {
public:
    TLongCommand() = default;
    TLongCommand(const TLongCommand&) = delete;
    TLongCommand& operator=(const TLongCommand&) = delete;
    ~TLongCommand() override;

    // The window's parts the state works with: the box that shows the
    // progress, the Cancel button (hidden while nothing runs) and the window
    // that takes Esc.
    void setProgressBox(QLineEdit* box) { FProgressBox = box; }
    void setCancelButton(QAbstractButton* button);
    void setWindow(QWidget* window);
    // The busy state a command takes (the session's, TSession::Work); until
    // one is given, a state of its own.
    void setBusy(session::TBusy& busy) { FBusy = &busy; }
    // Called when a command begins and when it has ended.
    std::function<void()> OnBusyChange;

    bool Running() const { return FBusy->Busy(); }
    // A command runs, or calls wait for the end of one: a call that must
    // keep its place after them goes through WhenIdle.
    bool Busy() const { return Running() || !FQueue.empty(); }
    bool Cancelled() const override { return FCancelled; }
    // Asks the running command to stop (nothing when none runs).
    void Cancel();

    // Runs `call` now when no command runs, otherwise once the running
    // command has ended (after the calls queued before it).
    void WhenIdle(std::function<void()> call);

    // One file of `total` is done: shows "<verb> done of total files" (at
    // most every 50 ms, and at the first file), pumps the window's messages
    // when PumpEvery has passed since the last pump (and at the first file),
    // and tells whether to go on (false once cancelled).
    bool Step(std::int64_t done, std::int64_t total) override;
    // 2 ms: a pump costs as much as reading a small cached file, and no one
    // sees a shorter pause. Tests set 0 to pump at every file.
    void setPumpEvery(std::chrono::microseconds every) { FPumpEvery = every; }
    // Shows `text` in the progress box at once.
    void Show(const QString& text);
    void Show(const std::string& text) override { Show(QString::fromStdString(text)); }
    // The command's last word in the progress box (the totals, "Found 12
    // files", where it stopped). A command that ends without one, done or
    // ended by an error, leaves the box as it was before it began.
    void Finish(const QString& text);
    // From here the command runs to its end (a playlist being written):
    // hides the Cancel button and lets Esc go.
    void Commit();

    // "Stopped after 1,204 of 5,000 files"; without a total "Stopped after
    // 1,204 files".
    static QString StoppedText(std::int64_t done, std::int64_t total = -1);
    // A count with the user's thousands separator: 1204 gives "1,204".
    static QString Count(std::int64_t n);

    // The state of one command, from its construction to its end.
    class TRun {
    public:
        // verb: what the progress says is done to each file ("Reading").
        // onCancel: run when the command is asked to stop (a scanner's Stop).
        TRun(TLongCommand& state, QString verb, std::function<void()> onCancel = {});
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;
        // Whether this command runs (false when another one was running).
        explicit operator bool() const { return FStarted; }

    private:
        TLongCommand& FState;
        bool FStarted = false;
    };

private:
    void Begin(QString verb, std::function<void()> onCancel);
    void End();
    void RunQueued();

    QLineEdit* FProgressBox = nullptr;
    QAbstractButton* FCancelButton = nullptr;
    QAction* FEscape = nullptr;
    session::TBusy FOwnBusy;
    session::TBusy* FBusy = &FOwnBusy;
    std::optional<session::TBusy::TWork> FWork;
    bool FCancelled = false;
    bool FRunningQueued = false;
    QString FVerb;
    QString FBefore;
    bool FFinished = false;
    std::function<void()> FOnCancel;
    std::deque<std::function<void()>> FQueue;
    std::chrono::steady_clock::time_point FShown;
    std::chrono::steady_clock::time_point FPumped;
    std::chrono::microseconds FPumpEvery{2000};
};
