#include "id3v2/WriteGroup.h"

#include "id3v2/WritePlan.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Rollback.h"
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace id3v2 {

namespace {

constexpr std::size_t kMaxFiles = 100;           // each holds a few descriptors open
constexpr std::int64_t kMaxWholeBytes = 256 << 20; // dirty bytes before one sync
constexpr std::size_t kMaxThreads = 4;             // writing whole files

using TFileId = std::pair<dev_t, ino_t>;

TFileId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

bool Unchanged(const struct stat& then, const struct stat& now)
{
    return then.st_ino == now.st_ino && then.st_dev == now.st_dev && then.st_size == now.st_size
        && then.st_mtim.tv_sec == now.st_mtim.tv_sec && then.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
}

// Writes all of `bytes` at `offset`; false with errno set when it cannot.
bool WriteAt(platform::File& file, const std::string& bytes, std::int64_t offset)
{
    try {
        file.WriteAt(bytes.data(), bytes.size(), offset);
        return true;
    } catch (const platform::EInOutError& e) {
        errno = e.ErrorCode;
        return false;
    }
}

// One planned write while the group runs.
struct TWrite {
    TWritePlan Plan;
    platform::File Target;          // in place: the file opened for writing
    platform::rollback::TJournal* Journal = nullptr;
    platform::TPreparedFile Prepared; // whole: the new file
    bool Finished = false;
    bool KeepRecord = false;        // in place: its old bytes may not be back
    void Finish(std::string error)
    {
        Finished = true;
        Plan.Error = error.empty() ? error : Plan.Path + ": " + error;
    }
    // In place, after a failure: the old bytes of the first `count` ranges
    // written back; a record is kept for a roll-back where they could not be.
    std::string PutBack(std::size_t count)
    {
        bool restored = true;
        for (std::size_t j = 0; j < count; ++j)
            restored = WriteAt(Target, Plan.Ranges[j].Old, Plan.Ranges[j].Offset) && restored;
        restored = restored && ::fdatasync(Target.Handle()) == 0;
        KeepRecord = !restored;
        return restored ? "" : " (its old bytes are put back when it is next read)";
    }
};

} // namespace

struct TWriteGroup::TImpl {
    TDone Done;
    std::vector<std::unique_ptr<TWrite>> Writes;
    std::set<TFileId> Pending;
    std::int64_t WholeBytes = 0;
    std::thread Closer; // closes the files of the last group

    ~TImpl()
    {
        if (Closer.joinable())
            Closer.join();
    }
    void Flush();
    void StartInPlace(std::map<TFileId, std::unique_ptr<platform::rollback::TJournal>>& journals);
    void PrepareWhole();
    void Sync();
};

TWriteGroup::TWriteGroup(TDone done) : F(std::make_unique<TImpl>())
{
    F->Done = std::move(done);
}

TWriteGroup::~TWriteGroup() { Finish(); }

void TWriteGroup::Add(const std::string& path, const TTagWrite& request)
{
    // A file already waiting in the group is written before it is read again.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && F->Pending.count(IdOf(st)))
        F->Flush();
    TWritePlan plan = PlanWrite(path, request);
    if (plan.Kind == TWritePlan::TKind::Finished) {
        if (F->Done)
            F->Done(plan.Path, plan.Error);
        return;
    }
    F->Pending.insert(IdOf(plan.File->Facts));
    if (plan.Kind == TWritePlan::TKind::Whole)
        F->WholeBytes += plan.NewSize;
    auto write = std::make_unique<TWrite>();
    write->Plan = std::move(plan);
    F->Writes.push_back(std::move(write));
    if (F->Writes.size() >= kMaxFiles || F->WholeBytes >= kMaxWholeBytes)
        F->Flush();
}

void TWriteGroup::Finish() { F->Flush(); }

// In place: the file opened for writing and still as it was read, and the
// records of each folder appended and synced before any byte is written.
void TWriteGroup::TImpl::StartInPlace(std::map<TFileId, std::unique_ptr<platform::rollback::TJournal>>& journals)
{
    using TKind = TWritePlan::TKind;
    std::map<TFileId, std::vector<TWrite*>> folders; // in the order of their ids: one order of locking
    for (auto& w : Writes) {
        if (w->Plan.Kind != TKind::InPlace)
            continue;
        struct stat dir;
        if (::fstat(w->Plan.File->DirFd, &dir) != 0) {
            w->Plan.Kind = TKind::Whole;
            continue;
        }
        folders[IdOf(dir)].push_back(w.get());
    }
    for (auto& [id, writes] : folders) {
        auto journal = std::make_unique<platform::rollback::TJournal>();
        if (!journal->Open(writes.front()->Plan.File->DirFd, writes.front()->Plan.Dir).empty()) {
            // No records can be kept there: the whole files are written.
            for (TWrite* w : writes)
                w->Plan.Kind = TKind::Whole;
            continue;
        }
        platform::RemoveLeftovers(writes.front()->Plan.File->DirFd); // as every write does
        std::vector<platform::rollback::TRecord> records;
        std::vector<TWrite*> recorded;
        for (TWrite* w : writes) {
            const platform::TReplaceTarget& file = *w->Plan.File;
            w->Target.Attach(::openat(file.DirFd, file.Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat now;
            if (!w->Target.IsOpen() || ::fstat(w->Target.Handle(), &now) != 0) {
                w->Plan.Kind = TKind::Whole; // not writable where it stands: a new file may still be made
                continue;
            }
            if (!Unchanged(file.Facts, now)) {
                w->Finish("not written: it changed while it was being written");
                continue;
            }
            records.push_back({file.Name, static_cast<std::uint64_t>(now.st_ino), now.st_size, w->Plan.Ranges});
            recorded.push_back(w);
        }
        if (recorded.empty())
            continue;
        if (!journal->Append(records).empty()) {
            for (TWrite* w : recorded)
                w->Plan.Kind = TKind::Whole;
            continue;
        }
        for (TWrite* w : recorded)
            w->Journal = journal.get();
        journals[id] = std::move(journal);
    }
    // The bytes, ID3v2 first: one write for each range.
    for (auto& w : Writes) {
        if (w->Finished || w->Plan.Kind != TKind::InPlace || !w->Journal)
            continue;
        // Looked at once more just before: bytes another program appended
        // meanwhile would otherwise be written over.
        if (struct stat now; ::fstat(w->Target.Handle(), &now) != 0 || !Unchanged(w->Plan.File->Facts, now)) {
            w->Finish("not written: it was changed by another program while it was written");
            continue;
        }
        for (std::size_t i = 0; i < w->Plan.Ranges.size(); ++i) {
            const auto& range = w->Plan.Ranges[i];
            if (WriteAt(w->Target, range.New, range.Offset))
                continue;
            const int e = errno;
            w->Finish(std::string("not written: ") + platform::IoErrorText(e) + w->PutBack(i + 1));
            break;
        }
    }
}

// The whole files, written by a few threads at once (copying is work of
// the processor as much as of the disk).
void TWriteGroup::TImpl::PrepareWhole()
{
    std::set<TFileId> cleared; // each folder's leftovers once
    std::vector<TWrite*> whole;
    for (auto& w : Writes) {
        if (w->Finished || w->Plan.Kind != TWritePlan::TKind::Whole)
            continue;
        const platform::TReplaceTarget& file = *w->Plan.File;
        if (struct stat dir; ::fstat(file.DirFd, &dir) != 0 || cleared.insert(IdOf(dir)).second)
            platform::RemoveLeftovers(file.DirFd);
        whole.push_back(w.get());
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < whole.size();) {
            TWrite* w = whole[i];
            try {
                if (std::string e = platform::PrepareReplace(*w->Plan.File, w->Plan.Produce, w->Prepared); !e.empty())
                    w->Finish("not written: " + e);
                else // its writeback starts now, while the next files are written
                    ::sync_file_range(w->Prepared.Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            } catch (const std::exception& e) {
                w->Finish(std::string("not written: ") + e.what());
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency() / 2), whole.size()});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (auto& h : helpers)
        h.join();
}

// One sync of each file system the group wrote to; a group of one file
// syncs that file.
void TWriteGroup::TImpl::Sync()
{
    std::vector<TWrite*> open;
    for (auto& w : Writes)
        if (!w->Finished)
            open.push_back(w.get());
    auto fdOf = [](TWrite* w) { return w->Plan.Kind == TWritePlan::TKind::InPlace ? w->Target.Handle() : w->Prepared.Fd; };
    if (open.size() == 1) {
        TWrite* w = open.front();
        // The whole file is synced as it is put in place.
        if (w->Plan.Kind == TWritePlan::TKind::InPlace && ::fdatasync(w->Target.Handle()) != 0) {
            const int e = errno;
            w->Finish("not written: it could not be synced: " + platform::IoErrorText(e) + w->PutBack(w->Plan.Ranges.size()));
        }
        return;
    }
    std::map<dev_t, int> error; // by file system: 0 or errno
    for (TWrite* w : open)
        if (!error.count(w->Plan.File->Facts.st_dev))
            error[w->Plan.File->Facts.st_dev] = ::syncfs(fdOf(w)) == 0 ? 0 : errno;
    for (TWrite* w : open)
        if (const int e = error[w->Plan.File->Facts.st_dev]; e != 0)
            w->Finish("not written: it could not be synced: " + platform::IoErrorText(e)
                      + (w->Plan.Kind == TWritePlan::TKind::InPlace ? w->PutBack(w->Plan.Ranges.size()) : ""));
}

void TWriteGroup::TImpl::Flush()
{
    if (Writes.empty())
        return;
    std::map<TFileId, std::unique_ptr<platform::rollback::TJournal>> journals;
    StartInPlace(journals);
    PrepareWhole();
    std::size_t open = 0;
    for (auto& w : Writes)
        open += !w->Finished;
    Sync();

    // The new files in place, each folder synced once.
    std::map<TFileId, std::pair<int, std::vector<TWrite*>>> folders;
    for (auto& w : Writes) {
        if (w->Finished || w->Plan.Kind != TWritePlan::TKind::Whole)
            continue;
        if (std::string e = platform::CommitReplace(*w->Plan.File, w->Prepared, open == 1); !e.empty()) {
            w->Finish("not written: " + e);
            continue;
        }
        struct stat dir;
        if (::fstat(w->Plan.File->DirFd, &dir) == 0) {
            auto& folder = folders[IdOf(dir)];
            folder.first = w->Plan.File->DirFd;
            folder.second.push_back(w.get());
        }
    }
    for (auto& [id, folder] : folders) {
        const bool synced = ::fsync(folder.first) == 0;
        const int e = errno;
        for (TWrite* w : folder.second)
            w->Finish(synced ? "" : "written, but its folder could not be synced: " + platform::IoErrorText(e));
    }
    // The in-place writes are synced: their records go, unless the old
    // bytes of a failed one could not be put back.
    std::set<platform::rollback::TJournal*> keep;
    for (auto& w : Writes) {
        if (w->Plan.Kind != TWritePlan::TKind::InPlace || !w->Journal)
            continue;
        if (w->KeepRecord)
            keep.insert(w->Journal);
        if (!w->Finished)
            w->Finish("");
    }
    for (auto& [id, journal] : journals)
        if (!keep.count(journal.get()))
            journal->Remove();
    journals.clear();

    std::vector<std::unique_ptr<TWrite>> writes = std::move(Writes);
    Writes.clear();
    Pending.clear();
    WholeBytes = 0;
    for (auto& w : writes)
        if (Done)
            Done(w->Plan.Path, w->Plan.Error);
    // The old files go in the background: the last close of a replaced file
    // frees its blocks, while the next group is written.
    if (Closer.joinable())
        Closer.join();
    Closer = std::thread([done = std::move(writes)]() mutable { done.clear(); });
}

} // namespace id3v2
