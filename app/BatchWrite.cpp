// "Write ID3 Tag" with several entries selected: the boxes edited since the
// selection are written to every selected file by the session
// (TSession::WriteTags), all files in one step, the files in groups synced
// together. Every field not edited keeps its bytes. The files that could not
// be written are reported together once all have been tried.
#include "app/Selection.h"

#include "platform/Dialogs.h"
#include "session/TagEdit.h"

#include <QLineEdit>

void TForm1::WriteSelectedTags()
{
    if (LongCommand.Running())
        return;
    const TTagBoxes edited = EditedTagBoxes();
    if (!edited) {
        CountLbl->setText(QStringLiteral("Nothing to write"));
        return;
    }
    const session::TTagEdits edits = TagEdits(edited);
    const session::TEditOptions options = TagEditOptions();

    const std::vector<int> rows = ListBox1->SelectedRows();
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (int row : rows)
        paths.push_back(ListBox1->Get(row));
    if (platform::CurrentDialogs().MessageBox(
            "Confirm", "Write the changed fields to " + std::to_string(paths.size()) + " files?",
            platform::TMsgDlgType::mtConfirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
        return;

    // A long command: its progress in the count box, Esc or "Cancel" stop it
    // between two files (those written stay written).
    TLongCommand::TRun run(LongCommand, QStringLiteral("Writing the changed fields:"));
    if (!run)
        return;
    const session::TSession::TWritten written = Session->WriteTags(
        paths, edits, options, LongCommand, "Write ID3 Tag (" + std::to_string(paths.size()) + " files)");
    if (written.Refused)
        return;
    const auto count = static_cast<std::int64_t>(paths.size());
    // The count box says how many files took the fields, or where it stopped.
    if (written.Done < count)
        LongCommand.Finish(TLongCommand::StoppedText(written.Done, count));
    else if (written.Written > 0)
        LongCommand.Finish(QStringLiteral("Written to %1 files").arg(TLongCommand::Count(written.Written)));
    const std::vector<std::string>& failures = written.Failures;
    // The analyser follows its file, as after every write.
    if (!Analyser->FileName().empty())
        Analyser->ReadData();
    if (failures.empty())
        return;
    std::string text = failures.size() == 1 ? "The changed fields were not written to this file:"
                                            : "The changed fields were not written to these files:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}
