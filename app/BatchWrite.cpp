// "Write ID3 Tag" with several entries selected: the boxes edited since the
// selection (the tag panel's and the "More Tags" panel's) are written to
// every selected file by the session (TSession::WriteTags), all files in one
// step, the files in groups synced together. Every field not edited keeps
// its bytes. The files that could not be written are reported together once
// all have been tried. The same run serves Number tracks and the tag
// housekeeping of the Edit menu.
#include "app/MoreTags.h"
#include "app/Selection.h"

#include "platform/Dialogs.h"
#include "session/TagEdit.h"

#include <QLineEdit>

void TForm1::WriteSelectedTags()
{
    if (LongCommand.Running())
        return;
    TTagBoxes edited = 0;
    bool more = false;
    if (!EditsToWrite(edited, more))
        return;
    const session::TTagEdits edits = TagEdits(edited);
    const std::vector<std::string> paths = SelectedPaths();
    const std::int64_t written = WriteEditsToFiles(
        paths, "Write the changed fields to " + std::to_string(paths.size()) + " files?",
        QStringLiteral("Write ID3 Tag (%1 files)").arg(paths.size()), QStringLiteral("Writing the changed fields:"),
        "The changed fields",
        [&](std::size_t, const std::string& path) {
            session::TTagEdits each = edits;
            if (more)
                MoreTags->AddEditsFor(path, each);
            return each;
        },
        TagEditOptions());
    if (MoreTags && MoreTagsShown() && written >= 0)
        MoreTags->Refresh(); // the panel shows what the files hold now
}

std::vector<std::string> TForm1::SelectedPaths() const
{
    std::vector<std::string> paths;
    for (int row : ListBox1->SelectedRows())
        paths.push_back(ListBox1->Get(row));
    return paths;
}

std::int64_t TForm1::WriteEditsToFiles(const std::vector<std::string>& paths, const std::string& question,
                                       const QString& caption, const QString& progress,
                                       const std::string& notWritten, const TEditFor& editFor,
                                       const session::TEditOptions& options)
{
    if (LongCommand.Running() || paths.empty())
        return -1;
    if (!question.empty() &&
        platform::CurrentDialogs().MessageBox("Confirm", question, platform::TMsgDlgType::mtConfirmation,
                                              platform::mbYes | platform::mbNo) != platform::mrYes)
        return -1;

    // A long command: its progress in the count box, Esc or "Cancel" stop it
    // between two files (those written stay written).
    TLongCommand::TRun run(LongCommand, progress);
    if (!run)
        return -1;
    const session::TSession::TWritten result = Session->WriteTags(
        paths,
        [&](std::size_t i, const std::string& path) {
            session::TSession::TFileEdit edit{editFor(i, path), options};
            if (edit.Options.V2 == id3v2::TV2Action::Update && TMoreTags::HoldsV2Only(edit.Edits))
                edit.Options.V2 = id3v2::TV2Action::Create;
            return edit;
        },
        LongCommand, caption.toStdString());
    if (result.Refused)
        return -1;
    const auto count = static_cast<std::int64_t>(paths.size());
    // The count box says how many files took the fields, or where it stopped.
    if (result.Done < count)
        LongCommand.Finish(TLongCommand::StoppedText(result.Done, count));
    else if (result.Written > 0)
        LongCommand.Finish(QStringLiteral("Written to %1 files").arg(TLongCommand::Count(result.Written)));
    const std::vector<std::string>& failures = result.Failures;
    const std::int64_t written = result.Written;
    // The analyser follows its file, as after every write.
    if (!Analyser->FileName().empty())
        Analyser->ReadData();
    if (failures.empty())
        return written;
    std::string text = notWritten + (failures.size() == 1 ? " were not written to this file:"
                                                          : " were not written to these files:");
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
    return written;
}
