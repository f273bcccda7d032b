#include "session/FolderLoad.h"

#include <utility>

namespace session {

void ListScannerSettings(filescan::TFilesScan& scanner)
{
    scanner.setFileMask("*.mp3");
    // Regular files only (links to them included): a folder or a device
    // whose name matches is no MP3 file.
    scanner.setAttributes(platform::faArchive);
    scanner.setBuildList(true);
    scanner.setSortedList(false);
    scanner.setScanOptions(filescan::soSpecifiedDir);
    scanner.setProcessMsg(true);
    scanner.setRecursive(true);
    scanner.setSizeNeeded(false); // the list needs the paths only
}

TFolderLoad LoadFolder(filescan::TFilesScan& scanner, const std::string& folder, TJob& job)
{
    // The scanner's own report is put back however the walk ends.
    struct TRestore {
        filescan::TFilesScan& Scanner;
        filescan::TOnProcessEvent Report;
        ~TRestore() { Scanner.OnProcess = std::move(Report); }
    } restore{scanner, scanner.OnProcess};
    scanner.OnProcess = [&](filescan::TFilesScan* sender, const std::string& dir, std::int32_t count,
                            std::int32_t size) {
        if (!job.Cancelled()) {
            if (restore.Report)
                restore.Report(sender, dir, count, size);
            else
                job.Show(dir);
        }
        if (job.Cancelled())
            sender->Stop();
    };
    scanner.setScanDir(folder);
    scanner.setScanOptions(filescan::soSpecifiedDir);
    scanner.Execute();
    TFolderLoad load;
    load.Entries = scanner.TakeFilesList();
    load.Count = scanner.FilesCount();
    load.Stopped = scanner.Stopped();
    load.TooDeep = scanner.TooDeepFolders();
    return load;
}

} // namespace session
