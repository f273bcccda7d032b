// Renaming files after their tags: the selected one, the selection or every
// entry, by the pattern in effect (PatternRename.cpp: a preview first, then
// the session moves each file, never over an existing file, and the entries
// that named it follow it). Files not renamed are reported together once the
// command has run, each with the reason.
#include "app/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Path.h"

#include <QLineEdit>
#include <QRadioButton>

void TForm1::ReportNotRenamed(const std::vector<std::string>& failures)
{
    if (failures.empty())
        return;
    std::string text = failures.size() == 1 ? "This file was not renamed:" : "These files were not renamed:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}

void TForm1::FollowRenamedFile(const std::string& from, const std::string& to)
{
    // The tag panel goes on showing the file under its new name, so a write
    // after the rename reaches it.
    if (!Analyser->FileName().empty() && Analyser->FileName() == platform::ExpandFileName(from))
        Analyser->setFileName(to);
}

void TForm1::RenameOneBtnClick(QObject*)
{
    if (ListBox1->Count() == 0)
        return;
    Remote->Stop();
    if (const std::vector<int> rows = ListBox1->SelectedRows(); rows.size() > 1) {
        RenameRows(rows, false);
        return;
    }
    const int row = ListBox1->ItemIndex();
    const std::string path = ListBox1->Get(row); // no entry selected: the list's index error
    MP3Tag1.setFilename(path);
    FillTagBoxes(TagComponentFields(), tbAllTagBoxes); // locked boxes too
    RenameByPattern({row}, "Rename");
}

void TForm1::RenameAllBtnClick(QObject*)
{
    if (LongCommand.Running())
        return;
    Remote->Stop();
    std::vector<int> rows(static_cast<std::size_t>(ListBox1->Count()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    RenameRows(rows, true);
}

void TForm1::RenameRows(const std::vector<int>& rows, bool all)
{
    RenameByPattern(rows, all ? "Rename All" : "Rename");
    // The title and artist boxes show the last entry's tags, as after a
    // rename one by one.
    if (!rows.empty() && rows.back() < ListBox1->Count()) {
        MP3Tag1.setFilename(ListBox1->Get(rows.back()));
        FillTagBoxes(TagComponentFields(), tbTitle | tbArtist);
    }
}
