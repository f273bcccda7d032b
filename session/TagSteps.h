// Tag writes as steps: the tag bytes of each file before the write, and
// after it once the step was first undone (the audio bytes are never kept). Undo gives the files their old tag
// bytes back, redo the new ones, both through the tags' crash-safe write.
//
// A file changed since is left alone: a step takes a file back only while
// it holds the tags the step left and its size and modification time are
// those of the last write this program made to it (kept for the running
// program by the file's device and inode, which a rename keeps), so steps
// of many levels that wrote one file in turn each find it as they left it.
//
// The command that writes keeps the bytes with a TTagKeeper around its
// writes: Keep() before them, Written() after each file written; the step
// is made when the keeper ends, if any file was written.
#pragma once

#include "id3v2/ID3v2Tag.h"
#include "session/History.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

namespace session {

// A file's identity, size and modification time.
struct TFileFacts {
    std::int64_t Size = -1; // -1: could not be read
    struct timespec Modified {};
    std::uint64_t Device = 0, Inode = 0;
    static TFileFacts Of(const std::string& path);
    bool operator==(const TFileFacts& other) const;
};

// The facts of the file at `path` now, remembered as this program's last
// write to it.
void NoteOurWrite(const std::string& path);
// Whether the file at `path` is as this program's last write left it.
bool AsWeLeftIt(const std::string& path);

class TTagStep final : public TStep {
public:
    struct TFile {
        std::string Path;
        id3v2::TTagBytes Before, After;
        bool AfterKnown = false; // After is read at the first undo
        bool Done = true;        // the file holds the new tags
    };
    TTagStep(std::string caption, std::vector<TFile> files);
    std::string Caption() const override { return FCaption; }
    void Undo(TOutcome& outcome) override;
    void Redo(TOutcome& outcome) override;
    std::int64_t Bytes() const override { return FBytes; }

    // Called after the files were written back (the tag panel shows them again).
    std::function<void()> OnRestored;

private:
    void Apply(bool done, TOutcome& outcome);
    std::string FCaption;
    std::vector<TFile> FFiles;
    std::int64_t FBytes = 0;
};

class TTagKeeper {
public:
    TTagKeeper(THistory& history, std::string caption) : FHistory(history), FCaption(std::move(caption)) {}
    ~TTagKeeper();
    TTagKeeper(const TTagKeeper&) = delete;
    TTagKeeper& operator=(const TTagKeeper&) = delete;

    // Reads the tag bytes of the files about to be written. When their old
    // tags together take more than the history's bound, asks whether to
    // write without undo (false: the user said no, nothing is to be
    // written; yes forgets the history, which would no longer match).
    bool Keep(const std::vector<std::string>& paths);
    // After each file written.
    void Written(const std::string& path);

    // Called by the step after an undo or redo (see TTagStep::OnRestored).
    std::function<void()> OnRestored;

private:
    THistory& FHistory;
    std::string FCaption;
    bool FKeeping = false;
    std::vector<TTagStep::TFile> FBefore;
    std::vector<TTagStep::TFile> FWritten;
    // A path's place in FBefore, then (once written) in FWritten + 1 as a
    // negative number.
    std::unordered_map<std::string, std::ptrdiff_t> FPlace;
};

} // namespace session
