// TJob: how a long operation of the session (a folder load, Calculate, a
// build, Rename All, a batch write, files inserted from outside) reports
// its progress and learns that it is to stop. The window's long command
// implements it; tools and tests run with TQuietJob.
#pragma once

#include <cstdint>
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

} // namespace session
