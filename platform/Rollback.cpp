/*
 * Keeps checksummed records of in-place writes and uses them to put back the old bytes of a write
 * that was cut short. A writer calls TJournal::Open, then Append, overwrites and syncs its files,
 * and calls Remove; the exclusive flock taken in Open marks the records as in use. Open, Settle
 * and SettleFor lead to SettleLocked, which must run under that lock: it decodes the records, has
 * SettleOne check and restore each file, then deletes the records file. The reporter and its mutex
 * are the state shared across the process.
 */
#include "platform/Rollback.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

namespace platform::rollback {

namespace {

constexpr std::string_view kMagic = "TMRB";
constexpr std::size_t kMaxRecord = 1 << 20;   // a record holds a page or two
constexpr std::int64_t kMaxFile = 64 << 20;   // more is no file of ours
constexpr std::int64_t kSector = 512;

std::string Errno(int e)
{
    const char* text = ::strerrordesc_np(e);
    return text ? text : "error " + std::to_string(e);
}

// Appends the low `bytes` bytes of the value, lowest first, whatever the machine's byte order: 258
// in 4 bytes becomes 02 01 00 00. TReader::Take reads the same order.
void Put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A cursor over encoded bytes. At must not pass Bytes.size(), since the unsigned subtraction in
// Take would wrap; a Take that fails returns false and leaves At where it was.
struct TReader {
    std::string_view Bytes;
    std::size_t At = 0;
    bool Take(std::uint64_t& value, int bytes)
    {
        if (Bytes.size() - At < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended
        // over the higher bytes.
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(Bytes[At + i])) << (8 * i);
        At += static_cast<std::size_t>(bytes);
        return true;
    }
    bool Take(std::string& text, std::uint64_t size)
    {
        if (Bytes.size() - At < size)
            return false;
        text.assign(Bytes.substr(At, size));
        At += size;
        return true;
    }
};

// FNV-1a, 64 bits: enough to tell a record cut by a power cut.
std::uint64_t Checksum(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The records file of a folder when it is one Trackmill may use: -1 with
// `why` set otherwise (and -1 with `why` empty when there is none).
int OpenRecords(int dirFd, bool create, std::string& why)
{
    why.clear();
    const int fd = ::openat(dirFd, std::string(FileName).c_str(),
                            O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        if (errno != ENOENT || create)
            why = errno == ELOOP ? "it is a symbolic link" : Errno(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        why = Errno(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_uid != ::geteuid())
        why = "it belongs to another user";
    else if (st.st_nlink != 1)
        why = "it has " + std::to_string(st.st_nlink) + " links";
    if (!why.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Locks the records file; false when it was removed or replaced before the
// lock was had (then the caller opens it again), or, when `wait` is false,
// another writer holds it.
bool Lock(int dirFd, int fd, bool wait)
{
    if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
        return false;
    // A writer may have unlinked the file while this call waited, and the lock is then on a file
    // without a name. Two writers could so hold locks on different files; hence the name must
    // still lead to the locked inode.
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::fstatat(dirFd, std::string(FileName).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && SameFile(held, named);
}

std::string ReadAll(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0)
        return {};
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, kMaxFile)), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool ReadExactly(int fd, std::string& into, std::size_t size, std::int64_t offset)
{
    into.assign(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into.data() + done, size - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The records file is open with O_APPEND, and Linux then appends whatever offset pwrite is given;
// Append passes the file's end, so both agree. SettleOne's descriptor has no O_APPEND and writes
// at the offset.
bool WriteExactly(int fd, std::string_view bytes, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Each sector of the range (counted on the file's offsets) holds the old
// or the new bytes.
bool OldOrNew(const TRange& range, std::string_view now)
{
    std::size_t p = 0;
    while (p < now.size()) {
        const std::int64_t at = range.Offset + static_cast<std::int64_t>(p);
        // Up to the next sector border, which need not be where the range starts: offset 1000 with
        // 100 bytes gives 24 bytes up to 1024, then 76.
        const std::size_t n = std::min<std::size_t>(now.size() - p, static_cast<std::size_t>(kSector - at % kSector));
        const std::string_view part = now.substr(p, n);
        if (part != std::string_view(range.Old).substr(p, n) && part != std::string_view(range.New).substr(p, n))
            return false;
        p += n;
    }
    return true;
}

// Rolls one record back: an empty text when there was nothing to do (the
// file holds its old bytes), otherwise what was done.
std::string SettleOne(int dirFd, const std::string& dirPath, const TRecord& r)
{
    const std::string path = (dirPath == "/" ? "/" : dirPath + "/") + r.Name;
    const std::string dropped = path + ": the record of an interrupted write was dropped: ";
    // The name comes from a file, so it must be a plain entry of this folder: a slash or .. would
    // lead openat elsewhere.
    if (r.Name.empty() || r.Name.find('/') != std::string::npos || r.Name == "." || r.Name == "..")
        return dirPath + ": a record of an interrupted write names no file of the folder and was dropped";
    const int fd = ::openat(dirFd, r.Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return dropped + Errno(errno);
    struct stat st;
    std::string why;
    if (::fstat(fd, &st) != 0)
        why = Errno(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_ino != r.Inode || st.st_size != r.Size)
        why = "it is no longer the file that was written (another file, or its size changed)";
    bool changed = false;
    // All ranges are checked before the first byte is written, so a file that fails on its last
    // range is left untouched. `changed` stays false when every range already holds its old bytes,
    // and nothing is written or reported.
    for (const TRange& range : r.Ranges) {
        if (!why.empty())
            break;
        std::string now;
        if (range.Offset < 0 || range.Offset + static_cast<std::int64_t>(range.Old.size()) > st.st_size
            || !ReadExactly(fd, now, range.Old.size(), range.Offset))
            why = "the recorded bytes lie outside the file";
        else if (!OldOrNew(range, now))
            why = "its bytes were changed by another program since";
        else if (now != range.Old)
            changed = true;
    }
    if (why.empty() && changed) {
        for (const TRange& range : r.Ranges)
            if (!WriteExactly(fd, range.Old, range.Offset)) {
                why = "its old bytes could not be written back: " + Errno(errno);
                break;
            }
        // Synced before SettleLocked deletes the record, or a power cut could lose both the
        // restored bytes and the means to restore them.
        if (why.empty() && ::fdatasync(fd) != 0)
            why = "its old bytes could not be synced: " + Errno(errno);
    }
    ::close(fd);
    if (!why.empty())
        return dropped + why;
    return changed ? path + ": an interrupted write was rolled back (the file holds its old tags)" : std::string();
}

// The caller holds the exclusive lock on `fd`, which shows that no writer is using the records.
// The file is emptied before it is unlinked, so the records do not come back if the unlink fails.
// Afterwards `fd` no longer stands for the named file, so Open starts over with a new one.
std::vector<std::string> SettleLocked(int dirFd, const std::string& dirPath, int fd)
{
    std::vector<std::string> reports;
    const std::string bytes = ReadAll(fd);
    for (const TRecord& r : Decode(bytes))
        if (std::string report = SettleOne(dirFd, dirPath, r); !report.empty())
            reports.push_back(std::move(report));
    ::ftruncate(fd, 0);
    ::unlinkat(dirFd, std::string(FileName).c_str(), 0);
    return reports;
}

std::mutex gReporterMutex;
std::function<void(const std::string&)> gReporter;

void Report(const std::string& text)
{
    // The reporter runs with the mutex held, so it must not call SetReporter or settle records
    // itself on the same thread.
    std::lock_guard lock(gReporterMutex);
    if (gReporter)
        gReporter(text);
    else
        std::cerr << "trackmill: " << text << '\n';
}

} // namespace

// Lays a record out as magic, 4-byte body size, body and an 8-byte checksum over everything before
// it. For the name a.mp3 and one range of 3 bytes the body takes 8 + 8 + 4 + 5 + 4 + 8 + 4 + 3 + 3
// = 47 bytes and the record 63.
std::string Encode(const TRecord& record)
{
    std::string body;
    Put(body, record.Inode, 8);
    Put(body, static_cast<std::uint64_t>(record.Size), 8);
    Put(body, record.Name.size(), 4);
    body += record.Name;
    Put(body, record.Ranges.size(), 4);
    for (const TRange& range : record.Ranges) {
        Put(body, static_cast<std::uint64_t>(range.Offset), 8);
        // One length serves both texts, so New must be as long as Old; otherwise Decode would
        // split the body in the wrong place.
        Put(body, range.Old.size(), 4);
        body += range.Old;
        body += range.New;
    }
    std::string out(kMagic);
    Put(out, body.size(), 4);
    out += body;
    Put(out, Checksum(out), 8);
    return out;
}

// Reads records one after another and keeps those before the first that is torn or damaged;
// nothing after it is looked at, since its length cannot be relied on. Empty input counts as
// complete, with no records.
std::vector<TRecord> Decode(std::string_view bytes, bool* complete)
{
    std::vector<TRecord> records;
    std::size_t at = 0;
    auto done = [&](bool whole) {
        if (complete)
            *complete = whole;
        return records;
    };
    while (at < bytes.size()) {
        TReader head{bytes, at};
        std::uint64_t size = 0, sum = 0;
        if (bytes.substr(at, kMagic.size()) != kMagic || (head.At += kMagic.size(), !head.Take(size, 4))
            || size > kMaxRecord || bytes.size() - head.At < size + 8)
            return done(false);
        const std::size_t end = head.At + static_cast<std::size_t>(size);
        TReader tail{bytes, end};
        if (!tail.Take(sum, 8) || sum != Checksum(bytes.substr(at, end - at)))
            return done(false);
        // Cut off at the end of the body, so that no length inside it can reach into the checksum
        // or the next record.
        TReader in{bytes.substr(0, end), head.At};
        TRecord r;
        std::uint64_t value = 0, count = 0;
        bool ok = in.Take(r.Inode, 8) && in.Take(value, 8);
        r.Size = static_cast<std::int64_t>(value);
        ok = ok && in.Take(value, 4) && in.Take(r.Name, value) && in.Take(count, 4);
        for (std::uint64_t i = 0; ok && i < count; ++i) {
            TRange range;
            ok = in.Take(value, 8);
            range.Offset = static_cast<std::int64_t>(value);
            ok = ok && in.Take(value, 4) && in.Take(range.Old, value) && in.Take(range.New, value);
            r.Ranges.push_back(std::move(range));
        }
        if (!ok || in.At != end)
            return done(false);
        records.push_back(std::move(r));
        at = end + 8;
    }
    return done(true);
}

// Without a call to Remove the records stay and the lock goes, so the next settling treats the
// write as interrupted. FDirFd belongs to the caller and must stay open until Remove.
TJournal::~TJournal()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::string TJournal::Open(int dirFd, const std::string& dirPath)
{
    FDirFd = dirFd;
    FDirPath = dirPath;
    // Each round opens the file anew, because it may vanish between the open and the lock, and
    // because settling unlinks it. An empty file left behind is used as it is.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string why;
        const int fd = OpenRecords(dirFd, true, why);
        if (fd < 0)
            return dirPath + "/" + std::string(FileName) + ": not used: " + why;
        if (!Lock(dirFd, fd, true)) {
            ::close(fd);
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            // A dead writer's records: settled before anything is written.
            for (const std::string& report : SettleLocked(dirFd, dirPath, fd))
                Report(report);
            ::close(fd);
            continue;
        }
        FFd = fd;
        return {};
    }
    return dirPath + "/" + std::string(FileName) + ": not used: it keeps changing";
}

std::string TJournal::Append(const std::vector<TRecord>& records)
{
    std::string bytes;
    for (const TRecord& r : records)
        bytes += Encode(r);
    struct stat st;
    if (FFd < 0 || ::fstat(FFd, &st) != 0)
        return FDirPath + "/" + std::string(FileName) + ": not open";
    // The sync must come before the caller overwrites anything. After a failure the file is cut
    // back to its former length so that no half record stays; errno is saved first because
    // ftruncate may change it.
    if (!WriteExactly(FFd, bytes, st.st_size) || ::fsync(FFd) != 0) {
        const int e = errno;
        ::ftruncate(FFd, st.st_size);
        return FDirPath + "/" + std::string(FileName) + ": " + Errno(e);
    }
    return {};
}

// Unlinks while the lock is still held: a waiting writer that gets the lock next sees in Lock that
// the name is gone and makes a new file. A second call does nothing.
void TJournal::Remove()
{
    if (FFd < 0)
        return;
    ::unlinkat(FDirFd, std::string(FileName).c_str(), 0);
    ::close(FFd);
    FFd = -1;
}

std::vector<std::string> Settle(int dirFd, const std::string& dirPath)
{
    std::string why;
    const int fd = OpenRecords(dirFd, false, why);
    if (fd < 0)
        return {}; // none, or none of ours: a writer says why it cannot use it
    std::vector<std::string> reports;
    if (Lock(dirFd, fd, false))
        reports = SettleLocked(dirFd, dirPath, fd);
    ::close(fd);
    return reports;
}

namespace {

// Gives "/" for /a.mp3, "music" for music/a.mp3 and "." for a.mp3.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

void SettleFor(const std::string& path)
{
    const std::string dir = FolderOf(path);
    struct stat st;
    if (::fstatat(AT_FDCWD, (dir + "/" + std::string(FileName)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    for (const std::string& report : Settle(dirFd, dir))
        Report(report);
    ::close(dirFd);
}

void SetReporter(std::function<void(const std::string& text)> reporter)
{
    std::lock_guard lock(gReporterMutex);
    gReporter = std::move(reporter);
}

std::string Pending(const std::string& path)
{
    const std::string dir = FolderOf(path);
    struct stat st;
    if (::fstatat(AT_FDCWD, (dir + "/" + std::string(FileName)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return {};
    std::string why, text;
    const int fd = OpenRecords(dirFd, false, why);
    struct stat file;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fd >= 0 && ::fstatat(dirFd, name.c_str(), &file, 0) == 0) {
        for (const TRecord& r : Decode(ReadAll(fd)))
            if (r.Inode == file.st_ino && r.Name == name) {
                // A running writer holds the exclusive lock, so a shared lock that cannot be had
                // at once means the write is still going. If it is had, closing `fd` gives it
                // back.
                const bool running = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
                text = running ? "a record of a write in progress"
                               : "a record of an interrupted write (rolled back as Trackmill reads the file)";
                break;
            }
        ::close(fd);
    } else if (fd >= 0) {
        ::close(fd);
    }
    ::close(dirFd);
    return text;
}

} // namespace platform::rollback
