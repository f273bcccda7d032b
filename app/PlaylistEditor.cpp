// The playlist editor: folder load, drag reorder, shuffle and totals.
#include "app/Unit1.h"

#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/File.h"

#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <climits>

// ---- Folder load -----------------------------------------------------------------

void TForm1::ScanDirClick(QObject*)
{
    if (LongCommand.Running() || !FolderDialog.Execute())
        return;
    // Esc or Cancel stops the walk; what it found so far is listed.
    TLongCommand::TRun run(LongCommand, QString(), [this] { FilesScan1.Stop(); });
    if (!run)
        return;
    FilesScan1.setScanDir(FolderDialog.Text());
    FilesScan1.setFileMask("*.mp3");
    FilesScan1.setScanOptions(filescan::soSpecifiedDir);
    FilesScan1.Execute();
}

void TForm1::FilesScan1Process(filescan::TFilesScan*, const std::string& Dir, std::int32_t, std::int32_t)
{
    CountLbl->setText(ScreenText(Dir));
}

void TForm1::FilesScan1EndProcess(filescan::TFilesScan* Sender, const std::vector<std::string>&,
                                  std::int32_t FilesCount, std::int32_t)
{
    LongCommand.Finish(Sender->Stopped() ? TLongCommand::StoppedText(FilesCount)
                                         : QStringLiteral("Found %1 files").arg(FilesCount));
    // The scanner's list itself becomes the window's: a million paths are
    // neither copied nor held twice.
    Session->Replace(Sender->TakeFilesList(), "Open directory");
    ListBox1->setItemIndex(-1);
    // Nothing is selected: the panel shows no file.
    EmptyTagPanel();
    WarnTooDeepFolders(FilesScan1.TooDeepFolders());
}

void TForm1::WarnTooDeepFolders(std::int32_t deep)
{
    // Folders whose path the system cannot take were skipped: say so once.
    if (deep > 0)
        platform::CurrentDialogs().MessageBox("Warning", std::to_string(deep) + " folders were too deep to scan",
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
}

// ---- Shuffle ---------------------------------------------------------------------

void TForm1::ShuffleBtnClick(QObject*)
{
    Session->Shuffle(0);
    ShowListCount();
}

// ---- Totals ------------------------------------------------------------------------

namespace {

// Loads `path` into `audio` and gives the file's size in bytes, or -1 with
// the errno of a file that cannot be opened in `error`.
std::int64_t FileSizeOf(mpegaudio::TMPEGAudio& audio, const std::string& path, int& error)
{
    const std::int32_t result = audio.setFileName(path);
    if (result != 0) {
        error = mpegaudio::ResultErrno(result);
        return -1;
    }
    const std::int32_t length = audio.Info.FileLength;
    // The record holds no length for files of 5 bytes or fewer, and a
    // clamped one from 2 GiB on: ask the file itself.
    if (length > 5 && length < INT32_MAX)
        return length;
    platform::File file;
    if ((error = file.Open(path, platform::File::Mode::Read)) != 0)
        return -1;
    return file.Size();
}

} // namespace

void TForm1::CalculateBtnClick(QObject*)
{
    // The sum is kept in 64 bits, so a list past 2 GiB shows its true size.
    std::int64_t bytes = 0;
    platform::TDateTime time = 0;
    TLongCommand::TRun run(LongCommand, QStringLiteral("Reading"));
    if (!run)
        return;
    // Its own analyser: the tag panel's keeps the file last selected.
    mpegaudio::TMPEGAudio audio;
    // A file that cannot be read is left out of the totals and named.
    std::vector<std::string> failures;
    const int count = ListBox1->Count();
    for (int i = 0; i < count; ++i) {
        if (!LongCommand.Step(i, count)) {
            LongCommand.Finish(TLongCommand::StoppedText(i, count));
            return;
        }
        const std::string path = ListBox1->Get(i);
        int error = 0;
        const std::int64_t size = FileSizeOf(audio, path, error);
        if (size < 0) {
            failures.push_back(path + ": " + FileReason(path, error));
            continue;
        }
        bytes += size;
        time += audio.DurationTime();
    }
    // The hours of the total go past 24.
    LongCommand.Finish(QStringLiteral("Size: %1 MB - Duration: %2")
                          .arg(bytes / 1024 / 1024)
                          .arg(QString::fromStdString(platform::FormatHoursHMS(time))));
    ReportLeftOut(failures, "They are left out of the totals.");
}

// ---- Drag reorder --------------------------------------------------------------------

bool TForm1::ListBox1DragOver(QObject*, QObject* Source, int, int)
{
    // No entry moves under a long command.
    return Source == ListBox1 && !LongCommand.Running();
}

void TForm1::ListBox1DragDrop(QObject*, QObject*, int X, int Y)
{
    if (LongCommand.Running())
        return;
    // The selected entries move as a block, in their order, next to the
    // entry under the drop point: after it when that entry stands below the
    // first of them, before it otherwise; at the end for a point below the
    // last entry. One entry thus ends with the position the entry under the
    // drop point had. A drop onto an entry of the block changes nothing.
    const int target = ListBox1->ItemAtPos(QPoint(X, Y));
    const std::vector<int> rows = ListBox1->SelectedRows();
    if (rows.empty())
        return;
    ListBox1->setItemIndex(-1);
    Session->MoveRows(rows, target);
    ShowListCount();
}

void TForm1::ListBox1EndDrag(QObject*, QObject* Target, int, int)
{
    if (Target)
        ListBox1->viewport()->update();
}
