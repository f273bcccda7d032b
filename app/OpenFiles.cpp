// Files in from outside the window: the command line, a later launch's
// hand-over and drops from file managers. Each path goes in by its kind: a
// folder with its *.mp3 files as "Folder" loads them, a playlist (.m3u,
// .m3u8) with its entries as "Open..." reads them, anything else as it is.
#include "app/Activation.h"
#include "app/Unit1.h"

#include "mpegaudio/PlaylistReader.h"
#include "platform/Errors.h"
#include "platform/Path.h"
#include "session/FolderLoad.h"

#include <QLineEdit>
#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

bool IsPlaylistName(const std::string& path)
{
    std::string ext = platform::ExtractFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".m3u" || ext == ".m3u8";
}

} // namespace

std::vector<std::string> TForm1::EntriesOf(const std::string& path)
{
    if (platform::DirectoryExists(path)) {
        filescan::TFilesScan scanner;
        ScannerSettings(scanner);
        scanner.OnProcess = [this](filescan::TFilesScan*, const std::string& dir, std::int32_t, std::int32_t) {
            CountLbl->setText(ScreenText(dir));
        };
        scanner.OnEndProcess = [this](filescan::TFilesScan* sender, const std::vector<std::string>&,
                                      std::int32_t count, std::int32_t) {
            LongCommand.Finish(sender->Stopped() ? TLongCommand::StoppedText(count)
                                                 : QStringLiteral("Found %1 files").arg(count));
        };
        FInsertScan = &scanner;
        struct Forget {
            filescan::TFilesScan*& Scan;
            ~Forget() { Scan = nullptr; }
        } forget{FInsertScan};
        session::TFolderLoad load = session::LoadFolder(scanner, path, LongCommand);
        WarnTooDeepFolders(load.TooDeep);
        return std::move(load.Entries);
    }
    if (IsPlaylistName(path))
        return mpegaudio::ReadPlaylist(path);
    // Anything else goes in only as a regular file (a link to one included).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw platform::EFOpenError(path, FileReason(path));
    return {path};
}

void TForm1::InsertPaths(std::vector<std::string> Paths, int Position)
{
    if (Paths.empty())
        return;
    FPendingInserts.push_back({std::move(Paths), Position});
    if (FPendingInserts.size() == 1)
        QMetaObject::invokeMethod(this, [this] { RunPendingInserts(); }, Qt::QueuedConnection);
}

void TForm1::RunPendingInserts()
{
    if (FPendingInserts.empty())
        return; // taken by the insert that ran meanwhile
    // Files from outside wait for a running long command, and are one
    // themselves while they go in (a folder's scan lets events in): nothing
    // else changes the list meanwhile. Esc or "Cancel" stops the scan there
    // and drops the paths not yet in.
    if (LongCommand.Busy()) {
        LongCommand.WhenIdle([this] { RunPendingInserts(); });
        return;
    }
    TLongCommand::TRun run(LongCommand, QString(), [this] {
        if (FInsertScan)
            FInsertScan->Stop();
    });
    while (!FPendingInserts.empty()) {
        TPendingInsert insert = std::move(FPendingInserts.front());
        FPendingInserts.pop_front();
        // The entries of all its paths go in together, as one step.
        std::vector<std::string> entries;
        for (const std::string& path : insert.Paths) {
            if (LongCommand.Cancelled()) {
                FPendingInserts.clear();
                break;
            }
            // One path that cannot be read is reported; the others go in.
            Guarded([&] {
                std::vector<std::string> more = EntriesOf(path);
                entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
            });
        }
        // The list may have changed while a folder was scanned.
        const int at = insert.Position < 0 || insert.Position > ListBox1->Count() ? -1 : insert.Position;
        Session->Insert(at, std::move(entries), "Add files");
    }
    // The list's count, also after a folder's "Found N files": the entries
    // may have gone in beside others.
    LongCommand.Finish(ListCountText());
}

bool TForm1::Inserting() const
{
    // Only a folder's scan lets events in while an insert runs.
    return FInsertScan != nullptr || !FPendingInserts.empty();
}

void TForm1::ListBox1DropFiles(QObject*, const std::vector<std::string>& Paths, int X, int Y)
{
    InsertPaths(Paths, ListBox1->ItemAtPos(QPoint(X, Y)));
}

void TForm1::HandOver1Open(THandOver*, const std::vector<std::string>& Paths, const std::string& StartupId)
{
    BringToFront(this, StartupId);
    InsertPaths(Paths, -1);
}
