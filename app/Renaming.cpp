// Renaming files after their tags: the selected one or every entry. The
// session moves each file to its new name in its own folder, never over an
// existing file, and the entries that named it follow it; here the tag
// boxes are filled from each file's tags and give its new name. Files not
// renamed are reported together once the command has run, each with the
// reason.
#include "app/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Path.h"

#include <QLineEdit>
#include <QRadioButton>

session::TNewName TForm1::NameByBoxes() const
{
    // A name is made of values only: a box with a placeholder (or nothing)
    // gives none.
    if (TitleEdit->text().isEmpty())
        return {{}, "no title in its tags"};
    const bool titleOnly = TitleRb->isChecked();
    if (!titleOnly && ArtistEdit->text().isEmpty())
        return {{}, "no artist in its tags"};
    const session::TNameRule rule{titleOnly ? session::TRenameMode::rmTitle : session::TRenameMode::rmArtistTitle,
                                  Separator->text().toStdString()};
    return {session::NewName(rule, TitleEdit->text().toStdString(), ArtistEdit->text().toStdString()), {}};
}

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
        TLongCommand::TRun run(LongCommand, QStringLiteral("Renaming"));
        if (run)
            RenameRows(rows, false);
        return;
    }
    const int row = ListBox1->ItemIndex();
    ListBox1->Get(row); // no entry selected: the list's index error
    session::TQuietJob job;
    const auto renamed = Session->RenameRows(
        {row},
        [this](const std::string& path) {
            MP3Tag1.setFilename(path);
            FillTagBoxes(TagComponentFields(), tbAllTagBoxes); // locked boxes too
            return NameByBoxes();
        },
        job, "Rename", false);
    ReportNotRenamed(renamed.Failures);
}

void TForm1::RenameAllBtnClick(QObject*)
{
    TLongCommand::TRun run(LongCommand, QStringLiteral("Renaming"));
    if (!run)
        return;
    Remote->Stop();
    std::vector<int> rows(static_cast<std::size_t>(ListBox1->Count()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    RenameRows(rows, true);
}

void TForm1::RenameRows(const std::vector<int>& rows, bool all)
{
    const auto renamed = Session->RenameRows(
        rows,
        [this](const std::string& path) {
            MP3Tag1.setFilename(path);
            FillTagBoxes(TagComponentFields(), tbTitle | tbArtist);
            return NameByBoxes();
        },
        LongCommand, all ? "Rename All" : "Rename", true);
    if (renamed.Done < static_cast<std::int64_t>(rows.size()))
        LongCommand.Finish(TLongCommand::StoppedText(renamed.Done, static_cast<std::int64_t>(rows.size())));
    ReportNotRenamed(renamed.Failures);
}
