// Rollback records of in-place writes: before a few bytes of a file are
// overwritten where they stand, their old and new values are appended to the
// hidden file ".trackmill-rollback" of the file's folder and synced; once the
// overwrite is synced the record goes. A record that outlives its writer (a
// crash, a power cut) is settled before the file is read or written again:
// the old bytes are put back when the file is still the one recorded (same
// inode and size) and each 512-byte sector of a recorded range holds the old
// or the new bytes (a power cut may have torn the write between sectors);
// otherwise the record is dropped and reported.
//
// The records file is the one file Trackmill writes without replacing it:
// it is appended to, under an flock that marks its writer as alive, and
// only a regular file owned by the user with one link is used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rollback {

constexpr std::string_view FileName = ".trackmill-rollback";
constexpr std::int64_t PageSize = 4096;

struct TRange {
    std::int64_t Offset = 0;
    std::string Old, New; // the same length
};

// The bytes one write changes in one file of the folder.
struct TRecord {
    std::string Name; // the file's name in its folder
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::vector<TRange> Ranges;
};

// Serialised records, and their parsing (a torn or damaged tail ends the
// list; `complete` says whether all bytes were records).
std::string Encode(const TRecord& record);
std::vector<TRecord> Decode(std::string_view bytes, bool* complete = nullptr);

// The records file of one folder, open and locked for one writer.
class TJournal {
public:
    TJournal() = default;
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Opens (making it if needed) and locks the records file of the folder
    // `dirFd` (named `dirPath` in messages), waiting for another writer in
    // the folder to finish; records a dead writer left are settled first.
    // An empty text, or why records cannot be kept there.
    std::string Open(int dirFd, const std::string& dirPath);
    // Appends the records in one write and syncs them: an empty text, or
    // the reason (then nothing may be overwritten).
    std::string Append(const std::vector<TRecord>& records);
    // Removes the records file (its writes are synced).
    void Remove();

private:
    int FDirFd = -1;
    int FFd = -1;
    std::string FDirPath;
};

// Settles the records a dead writer left in the folder `dirFd`; returns one
// text for each record that was rolled back or dropped. Records of a
// writer still running are left to it.
std::vector<std::string> Settle(int dirFd, const std::string& dirPath);

// The same for the folder of `path`, cheap when it holds no records file;
// each text is also given to Reporter(). Run before a file is read for its
// tags or written.
void SettleFor(const std::string& path);

// Where settling reports (by default: standard error). The window binds it
// to its error box.
void SetReporter(std::function<void(const std::string& text)> reporter);

// For trackmill-info: a text when a record for the file at `path` stands in
// its folder (of a running write or a dead one), otherwise empty.
std::string Pending(const std::string& path);

} // namespace platform::rollback
