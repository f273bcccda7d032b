#include "session/TagSteps.h"

#include "platform/Dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace session {

TFileFacts TFileFacts::Of(const std::string& path)
{
    TFileFacts facts;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return facts;
    facts.Size = st.st_size;
    facts.Modified = st.st_mtim;
    facts.Device = st.st_dev;
    facts.Inode = st.st_ino;
    return facts;
}

bool TFileFacts::operator==(const TFileFacts& other) const
{
    return Size >= 0 && Size == other.Size && Modified.tv_sec == other.Modified.tv_sec &&
           Modified.tv_nsec == other.Modified.tv_nsec && Device == other.Device && Inode == other.Inode;
}

namespace {

// This program's last write to each file, by device and inode.
std::mutex gLedgerMutex;
std::map<std::pair<std::uint64_t, std::uint64_t>, TFileFacts> gLedger;

} // namespace

void NoteOurWrite(const std::string& path)
{
    const TFileFacts facts = TFileFacts::Of(path);
    if (facts.Size < 0)
        return;
    std::lock_guard lock(gLedgerMutex);
    gLedger[{facts.Device, facts.Inode}] = facts;
}

bool AsWeLeftIt(const std::string& path)
{
    const TFileFacts facts = TFileFacts::Of(path);
    if (facts.Size < 0)
        return false;
    std::lock_guard lock(gLedgerMutex);
    auto it = gLedger.find({facts.Device, facts.Inode});
    return it != gLedger.end() && it->second == facts;
}

namespace {

std::int64_t TagBytes(const id3v2::TTagBytes& tags)
{
    return static_cast<std::int64_t>(tags.V2.size() + tags.V1.size());
}

} // namespace

TTagStep::TTagStep(std::string caption, std::vector<TFile> files) : FCaption(std::move(caption)), FFiles(std::move(files))
{
    for (const TFile& file : FFiles)
        FBytes += TagBytes(file.Before) + TagBytes(file.After) + static_cast<std::int64_t>(file.Path.size());
}

void TTagStep::Apply(bool done, TOutcome& outcome)
{
    for (TFile& file : FFiles) {
        if (file.Done == done)
            continue;
        // As this program's last write left it, with the tags the step
        // left there (the new ones are read at the first undo: the write
        // itself reads nothing more than the old ones).
        id3v2::TTagBytes now;
        bool same = AsWeLeftIt(file.Path) && id3v2::ReadTagBytes(file.Path, now).empty();
        if (same && (done || file.AfterKnown)) {
            const id3v2::TTagBytes& left = done ? file.Before : file.After;
            same = now.V2 == left.V2 && now.V1 == left.V1;
        }
        if (!same) {
            outcome.Failures.push_back(file.Path + ": the file has changed since the tags were written");
            continue;
        }
        if (!done && !file.AfterKnown) {
            file.After = std::move(now);
            file.AfterKnown = true;
            FBytes += TagBytes(file.After);
        }
        if (std::string error = id3v2::RestoreTagBytes(file.Path, done ? file.After : file.Before); !error.empty()) {
            outcome.Failures.push_back(std::move(error));
            continue;
        }
        file.Done = done;
        NoteOurWrite(file.Path);
    }
    if (OnRestored)
        OnRestored();
}

void TTagStep::Undo(TOutcome& outcome)
{
    outcome.One = "The old tags of this file were not restored:";
    outcome.Several = "The old tags of these files were not restored:";
    Apply(false, outcome);
}

void TTagStep::Redo(TOutcome& outcome)
{
    outcome.One = "The new tags of this file were not written again:";
    outcome.Several = "The new tags of these files were not written again:";
    Apply(true, outcome);
}

bool TTagKeeper::Keep(const std::vector<std::string>& paths)
{
    FBefore.clear();
    FPlace.clear();
    // The sizes first, from the tags' headers: a write over the bound asks
    // before anything is read whole.
    std::int64_t total = 0;
    for (const std::string& path : paths)
        total += std::max<std::int64_t>(id3v2::TagBytesSize(path), 0);
    if (total > FHistory.Bound) {
        if (platform::CurrentDialogs().MessageBox(
                "Confirm",
                "The old tags of these files take more than " + std::to_string(FHistory.Bound >> 20) +
                    " MiB: this write cannot be undone. Write anyway?",
                platform::TMsgDlgType::mtConfirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
            return false;
        FHistory.Clear();
        return true;
    }
    for (const std::string& path : paths) {
        TTagStep::TFile file;
        file.Path = path;
        // A file that cannot be read now cannot be written either: the
        // write reports it.
        if (FPlace.count(path) == 0 && id3v2::ReadTagBytes(path, file.Before).empty()) {
            FPlace.emplace(path, static_cast<std::ptrdiff_t>(FBefore.size()));
            FBefore.push_back(std::move(file));
        }
    }
    FKeeping = true;
    return true;
}

void TTagKeeper::Written(const std::string& path)
{
    if (!FKeeping)
        return;
    auto place = FPlace.find(path);
    if (place == FPlace.end())
        return;
    if (place->second >= 0) {
        // The first write of the file: its old bytes go to the step.
        FWritten.push_back(std::move(FBefore[static_cast<std::size_t>(place->second)]));
        place->second = -static_cast<std::ptrdiff_t>(FWritten.size());
    }
    // The new tags are read at the first undo; now only what the write left.
    NoteOurWrite(path);
}

TTagKeeper::~TTagKeeper()
{
    if (FWritten.empty())
        return;
    auto step = std::make_unique<TTagStep>(std::move(FCaption), std::move(FWritten));
    step->OnRestored = std::move(OnRestored);
    FHistory.Add(std::move(step));
}

} // namespace session
