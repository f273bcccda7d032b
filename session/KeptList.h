// The list kept between runs: the entries in a file of their own, each
// path followed by a zero byte (no path holds one, so every path survives
// as it is), written whole or not at all through the crash-safe save.
//
// TListKeeper takes the entries on the caller's thread into one buffer (a
// copy of bytes, no allocation per entry) and writes it on a thread of its
// own, so a list of a million entries never holds the window up while it is
// synced to disk.
#pragma once

#include <condition_variable>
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
    // Waits until every save asked for is on disk.
    void Flush();
    // The reason of the first failed write since the last call; empty when
    // none failed.
    std::string TakeError();

private:
    void Run();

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
