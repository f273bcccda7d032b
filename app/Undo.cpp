// Edit > Undo: the record (TUndo), the keeping of tag bytes before a write
// (TTagKeeper) and the command that goes back (TForm1::Undo1Click).
#include "app/Undo.h"
#include "app/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Path.h"
#include "platform/Rename.h"

#include <QAction>

#include <sys/stat.h>

#include <algorithm>
#include <map>

// ---- The record -------------------------------------------------------------------

void TUndo::Changed()
{
    if (OnChange)
        OnChange();
}

void TUndo::Clear()
{
    FKind = TKind::None;
    FCaption.clear();
    FList.clear();
    FMoves.clear();
    FTags.clear();
    Changed();
}

void TUndo::SetList(QString caption, std::vector<std::string> before)
{
    Clear();
    FKind = TKind::List;
    FCaption = std::move(caption);
    FList = std::move(before);
    Changed();
}

void TUndo::SetRenames(QString caption, std::vector<TMove> moves)
{
    Clear();
    FKind = TKind::Rename;
    FCaption = std::move(caption);
    FMoves = std::move(moves);
    Changed();
}

void TUndo::SetTags(QString caption, std::vector<TTagFile> files)
{
    Clear();
    FKind = TKind::Tags;
    FCaption = std::move(caption);
    FTags = std::move(files);
    Changed();
}

bool TUndo::Facts(const std::string& path, std::int64_t& size, struct timespec& modified)
{
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return false;
    size = facts.st_size;
    modified = facts.st_mtim;
    return true;
}

// ---- Keeping tag bytes ---------------------------------------------------------

bool TTagKeeper::Keep(const std::vector<std::string>& paths)
{
    FBefore.clear();
    FPlace.clear();
    // The sizes first, from the tags' headers: a write over the bound asks
    // before anything is read whole.
    std::int64_t total = 0;
    for (const std::string& path : paths)
        total += std::max<std::int64_t>(id3v2::TagBytesSize(path), 0);
    if (total > FUndo.Bound) {
        if (platform::CurrentDialogs().MessageBox(
                "Confirm",
                "The old tags of these files take more than " + std::to_string(FUndo.Bound >> 20) +
                    " MiB: this write cannot be undone. Write anyway?",
                platform::TMsgDlgType::mtConfirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
            return false;
        // Written without undo: the earlier record would no longer match.
        FUndo.Clear();
        return true;
    }
    for (const std::string& path : paths) {
        TUndo::TTagFile file;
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
    TUndo::TTagFile* file = nullptr;
    if (place->second >= 0) {
        // The first write of the file: its old bytes go to the record.
        FWritten.push_back(std::move(FBefore[static_cast<std::size_t>(place->second)]));
        place->second = -static_cast<std::ptrdiff_t>(FWritten.size());
    }
    file = &FWritten[static_cast<std::size_t>(-place->second - 1)];
    if (!TUndo::Facts(path, file->Size, file->Modified))
        file->Size = -1; // cannot be checked: the undo leaves it alone
}

TTagKeeper::~TTagKeeper()
{
    if (!FWritten.empty())
        FUndo.SetTags(FCaption, std::move(FWritten));
}

// ---- Going back ------------------------------------------------------------------

namespace {

void Report(const char* one, const char* several, const std::vector<std::string>& failures)
{
    if (failures.empty())
        return;
    std::string text = failures.size() == 1 ? one : several;
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}

} // namespace

void TForm1::UpdateUndoItem()
{
    const QString& caption = Undo->Caption();
    Undo1->setEnabled(!caption.isEmpty());
    Undo1->setText(caption.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + caption);
}

void TForm1::Undo1Click(QObject*)
{
    if (Undo->Kind() == TUndo::TKind::None || Inserting() || FBatchWriting || LongCommand.Busy())
        return;
    Remote->Stop();
    switch (Undo->Kind()) {
    case TUndo::TKind::List: {
        std::vector<std::string> before = Undo->ListBefore();
        Undo->Clear();
        ListBox1->Assign(std::move(before));
        ListBox1->setItemIndex(-1);
        ShowListCount();
        break;
    }
    case TUndo::TKind::Rename: {
        const std::vector<TUndo::TMove> moves = Undo->Moves();
        Undo->Clear();
        std::vector<std::string> failures;
        std::map<std::string, std::string> back;
        // Last renamed first: a name freed by a later rename is free again.
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            if (const int error = platform::RenameNoReplace(it->To, it->From); error != 0) {
                failures.push_back(it->To + ": " +
                                   (error == EEXIST ? "a file named \"" + platform::ExtractFileName(it->From) + "\" exists"
                                                    : platform::IoErrorText(error)));
                continue;
            }
            back.emplace(it->To, it->From);
        }
        for (int i = 0; i < ListBox1->Count(); ++i)
            if (auto it = back.find(ListBox1->Get(i)); it != back.end())
                ListBox1->Put(i, it->second);
        Report("This file was not renamed back:", "These files were not renamed back:", failures);
        break;
    }
    case TUndo::TKind::Tags: {
        const std::vector<TUndo::TTagFile> files = Undo->TagFiles();
        Undo->Clear();
        std::vector<std::string> failures;
        for (const TUndo::TTagFile& file : files) {
            std::int64_t size = -1;
            struct timespec modified {};
            if (!TUndo::Facts(file.Path, size, modified) || size != file.Size ||
                modified.tv_sec != file.Modified.tv_sec || modified.tv_nsec != file.Modified.tv_nsec) {
                failures.push_back(file.Path + ": the file has changed since the tags were written");
                continue;
            }
            if (std::string error = id3v2::RestoreTagBytes(file.Path, file.Before); !error.empty())
                failures.push_back(std::move(error));
        }
        // The panel shows the tags the files hold now.
        if (!Analyser->FileName().empty())
            Analyser->ReadData();
        if (ListBox1->ItemIndex() >= 0)
            ListBox1Click(ListBox1);
        Report("The old tags of this file were not restored:", "The old tags of these files were not restored:",
               failures);
        break;
    }
    case TUndo::TKind::None:
        break;
    }
}
