// The playlist editor: folder load, drag reorder, shuffle and totals.
#include "app/Unit1.h"

#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "session/FolderLoad.h"
#include "session/Totals.h"

#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <climits>

// ---- Folder load -----------------------------------------------------------------

void TForm1::ScanDirClick(QObject*)
{
    if (LongCommand.Running() || !FolderDialog.Execute())
        return;
    // Esc or Cancel stops the walk at once; what it found so far is listed.
    TLongCommand::TRun run(LongCommand, QString(), [this] { FilesScan1.Stop(); });
    if (!run)
        return;
    FilesScan1.setFileMask("*.mp3");
    session::TFolderLoad load = session::LoadFolder(FilesScan1, FolderDialog.Text(), LongCommand);
    // The scanner's list itself becomes the window's: a million paths are
    // neither copied nor held twice.
    Session->Replace(std::move(load.Entries), "Open directory");
    ListBox1->setItemIndex(-1);
    // Nothing is selected: the panel shows no file.
    EmptyTagPanel();
    WarnTooDeepFolders(load.TooDeep);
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

void TForm1::CalculateBtnClick(QObject*)
{
    TLongCommand::TRun run(LongCommand, QStringLiteral("Reading"));
    if (!run)
        return;
    // A file that cannot be read is left out of the totals and named.
    const session::TTotals totals = session::Totals(Session->List, LongCommand, FileReason);
    if (totals.Stopped()) {
        LongCommand.Finish(TLongCommand::StoppedText(totals.Done, totals.Count));
        return;
    }
    // The hours of the total go past 24.
    LongCommand.Finish(QStringLiteral("Size: %1 MB - Duration: %2")
                          .arg(totals.Bytes / 1024 / 1024)
                          .arg(QString::fromStdString(platform::FormatHoursHMS(totals.Time))));
    ReportLeftOut(totals.Failures, "They are left out of the totals.");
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
