// The list kept between runs: the entries in a file of their own, each
// path followed by a zero byte (no path holds one, so every path survives
// as it is), written whole or not at all through the crash-safe save.
//
// TListKeeper takes the entries on the caller's thread into one buffer (a
// copy of bytes, no allocation per entry), a piece at a time when asked
// (Begin, Continue), and writes it on a thread of its own, so a list of a
// million entries never holds the window up for long while it is taken or
// synced to disk.
#pragma once

#include "session/List.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace session {

// $XDG_STATE_HOME/Trackmill/list, else ~/.local/state/Trackmill/list; ""
// when neither is known.
std::string KeptListPath();

// The file's bytes for `entries`.
std::string KeptListBytes(const std::vector<std::string>& entries);
// The entries of a kept list's bytes; an unterminated last piece (which the
// whole-or-nothing save never leaves) is not an entry, nor an empty one.
std::vector<std::string> KeptListEntries(std::string_view bytes);

// Writes the bytes to `path` (its folder made, mode 0700, when missing),
// whole or not at all; raises platform::EFCreateError with the reason.
void WriteKeptList(const std::string& path, const std::string& bytes);
// The entries kept at `path`; none when there is no such file. Raises
// platform::EFOpenError for a file that cannot be read or is no regular
// file.
std::vector<std::string> ReadKeptList(const std::string& path);

class TListKeeper {
public:
    explicit TListKeeper(std::string path) : FPath(std::move(path)) {}
    ~TListKeeper();
    TListKeeper(const TListKeeper&) = delete;
    TListKeeper& operator=(const TListKeeper&) = delete;

    const std::string& Path() const { return FPath; }
    // Takes the entries now and writes them soon; a later Save before that
    // write begins replaces it.
    void Save(const std::vector<std::string>& entries);
    // The same in pieces: Begin starts taking the list as it is now,
    // Continue takes up to `count` more entries and gives true once the
    // whole list is taken and on its way to the file. A list changed since
    // Begin is taken again from its start. Abandon drops what was taken.
    void Begin(const TList& list);
    bool Continue(std::size_t count);
    void Abandon() { FList = nullptr; FTaken.clear(); FTaken.shrink_to_fit(); }
    bool Taking() const { return FList != nullptr; }
    // Waits until every save asked for is on disk.
    void Flush();
    // The reason of the first failed write since the last call; empty when
    // none failed.
    std::string TakeError();

private:
    void Run();
    void Queue(std::string bytes);

    // The list being taken in pieces, its revision, how far.
    const TList* FList = nullptr;
    std::uint64_t FRevision = 0;
    std::size_t FNext = 0;
    std::string FTaken;

    std::string FPath;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::optional<std::string> FPending;
    bool FWriting = false;
    bool FStop = false;
    std::string FError;
    std::thread FThread;
};

} // namespace session
