/*
 * Stores the list as zero-terminated paths and reads it back, with the keeper's writes done on a
 * worker thread. Save, or Begin and then Continue until it gives true, builds one buffer on the
 * caller's thread and hands it to Queue, which starts the thread on first use. Run takes the
 * buffer out and writes it with the mutex released. FMutex guards the pending buffer, the flags
 * and the error; the fields of a take in pieces are used without it, by the calling thread.
 */
#include "session/KeptList.h"

#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/SaveWhole.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace session {

std::string KeptListPath()
{
    // An empty or relative value is passed over, since the first character must be a slash.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/Trackmill/list";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/state/Trackmill/list";
    return {};
}

std::string KeptListBytes(const std::vector<std::string>& entries)
{
    std::size_t size = 0;
    for (const std::string& entry : entries)
        size += entry.size() + 1;
    // Appended into room made once: the bytes are copied, never cleared first.
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& entry : entries) {
        bytes.append(entry);
        bytes.push_back('\0');
    }
    return bytes;
}

std::vector<std::string> KeptListEntries(std::string_view bytes)
{
    std::vector<std::string> entries;
    for (std::size_t at = 0;;) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos)
            break;
        // A zero found right at `at` closes an empty piece, which is skipped; the scan goes on
        // behind it.
        if (end > at)
            entries.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

namespace {

// Makes every missing folder of `folder`, each mode 0700.
void MakeFolders(const std::string& folder)
{
    // Starting at 1 keeps the root slash from giving an empty name. "/a/b" is made as "/a" at 2,
    // then "/a/b" at 4.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw platform::EFCreateError(folder, platform::IoErrorText(errno));
    }
}

} // namespace

void WriteKeptList(const std::string& path, const std::string& bytes)
{
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    platform::SaveWhole(path, [&](platform::File& file) { file.Write(bytes.data(), bytes.size()); });
}

std::vector<std::string> ReadKeptList(const std::string& path)
{
    struct stat st {};
    // Only ENOENT means that no list was kept; other failures are raised, so an unreachable list
    // is not mistaken for an empty one.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        throw platform::EFOpenError(path, platform::IoErrorText(errno));
    }
    if (!S_ISREG(st.st_mode))
        throw platform::EFOpenError(path, "not a regular file");
    platform::File file;
    if (const int error = file.Open(path, platform::File::Mode::Read))
        throw platform::EFOpenError(path, platform::IoErrorText(error));
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    // Without this cut, the zero fill left by a short read would terminate a broken-off path and
    // make it an entry.
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return KeptListEntries(bytes);
}

TListKeeper::~TListKeeper()
{
    {
        // Set under the mutex so that Run cannot miss it between its test and its sleep. Run still
        // writes a pending buffer before it ends, so the join may wait for the disk.
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TListKeeper::Save(const std::vector<std::string>& entries)
{
    // Ends a take in pieces, so that a later Continue queues nothing over this save.
    Abandon();
    Queue(KeptListBytes(entries));
}

void TListKeeper::Begin(const TList& list)
{
    // The list is held by address and must live until the take ends.
    FList = &list;
    FRevision = list.Revision();
    FNext = 0;
    std::size_t size = 0;
    for (const std::string& entry : list.Items())
        size += entry.size() + 1;
    FTaken.clear();
    FTaken.reserve(size);
}

bool TListKeeper::Continue(std::size_t count)
{
    if (!FList)
        return true;
    // After a change the bytes taken are stale; Begin resets them and this same call takes the
    // first entries anew.
    if (FList->Revision() != FRevision)
        Begin(*FList);
    const std::vector<std::string>& items = FList->Items();
    // With 2500 entries and a count of 1000 the calls end at 1000, 2000 and 2500, and the third
    // gives true.
    const std::size_t end = std::min(items.size(), FNext + count);
    for (; FNext < end; ++FNext) {
        FTaken.append(items[FNext]);
        FTaken.push_back('\0');
    }
    if (FNext < items.size())
        return false;
    std::string bytes = std::move(FTaken);
    Abandon();
    Queue(std::move(bytes));
    return true;
}

void TListKeeper::Queue(std::string bytes)
{
    {
        std::lock_guard lock(FMutex);
        FPending = std::move(bytes);
        if (!FThread.joinable())
            FThread = std::thread([this] { Run(); });
    }
    FWake.notify_all();
}

void TListKeeper::Flush()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return !FPending && !FWriting; });
}

std::string TListKeeper::TakeError()
{
    std::lock_guard lock(FMutex);
    return std::exchange(FError, {});
}

void TListKeeper::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || FPending; });
        if (!FPending)
            return; // stopping with nothing left to write
        std::string bytes = std::move(*FPending);
        FPending.reset();
        // Set under the same lock that empties FPending, so Flush cannot see both clear while the
        // write is still to come.
        FWriting = true;
        lock.unlock();
        std::string error;
        try {
            WriteKeptList(FPath, bytes);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        FWriting = false;
        // The first error stays until TakeError collects it; a later write, failed or not, leaves
        // it alone.
        if (!error.empty() && FError.empty())
            FError = std::move(error);
        FIdle.notify_all();
    }
}

} // namespace session
