// TJob: how a long operation of the session (a folder load, Calculate, a
// build, Rename All, a batch write, files inserted from outside) reports
// its progress and learns that it is to stop. The window's long command
// implements it; tools and tests run with TQuietJob.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace session {

class TJob {
public:
    virtual ~TJob() = default;
    // `done` of `total` items are done; false once the job is to stop (it
    // then ends there, keeping what it has done).
    virtual bool Step(std::int64_t done, std::int64_t total) = 0;
    // A text in place of the count (the folder being scanned).
    virtual void Show(const std::string& text) = 0;
    virtual bool Cancelled() const = 0;
};

// A job no one watches: it runs to its end unless Cancel() was called.
class TQuietJob final : public TJob {
public:
    bool Step(std::int64_t, std::int64_t) override { return !FCancelled; }
    void Show(const std::string&) override {}
    bool Cancelled() const override { return FCancelled; }
    void Cancel() { FCancelled = true; }

private:
    bool FCancelled = false;
};

// The one long operation at a time. A command takes it for the whole of its
// run (a TBusy::TWork), the questions after its last item included; a second
// command asked to start meanwhile does not start. While it is taken, the
// session offers no command that changes the list or the files
// (TSession::Possible), and work that waits for quiet (a periodic
// selection, files from outside) waits.
class TBusy {
public:
    TBusy() = default;
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

    bool Busy() const { return FBusy; }
    // Called when the state is taken and when it is given back.
    std::function<void()> OnChange;

    class TWork {
    public:
        explicit TWork(TBusy& state) : FState(state)
        {
            if (state.FBusy)
                return;
            FTaken = true;
            state.FBusy = true;
            if (state.OnChange)
                state.OnChange();
        }
        ~TWork()
        {
            if (!FTaken)
                return;
            FState.FBusy = false;
            if (FState.OnChange)
                FState.OnChange();
        }
        TWork(const TWork&) = delete;
        TWork& operator=(const TWork&) = delete;
        // Whether this work holds the state (false: another was running).
        explicit operator bool() const { return FTaken; }

    private:
        TBusy& FState;
        bool FTaken = false;
    };

private:
    bool FBusy = false;
};

} // namespace session
