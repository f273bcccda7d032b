// "Write ID3 Tag" with several entries selected: the boxes edited since the
// selection are written to every selected file through the tag edit
// (session/TagEdit.h), each file in one step, the files in groups synced
// together. Every field not edited keeps its bytes. The files that could not
// be written are reported together once all have been tried.
#include "app/Selection.h"
#include "session/TagSteps.h"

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
    session::TTagKeeper keeper(Session->History, "Write ID3 Tag (" + std::to_string(paths.size()) + " files)");
    if (!keeper.Keep(paths))
        return;
    std::vector<std::string> failures;
    std::int64_t written = 0;
    bool stopped = false;
    const auto count = static_cast<std::int64_t>(paths.size());
    {
        // The files are written in groups synced together (id3v2/WriteGroup.h).
        id3v2::TWriteGroup group([&](const std::string& path, const std::string& error) {
            if (!error.empty()) {
                failures.push_back(error);
            } else {
                keeper.Written(path);
                ++written;
            }
        });
        for (std::int64_t i = 0; i < count; ++i) {
            if (!LongCommand.Step(i, count)) {
                LongCommand.Finish(TLongCommand::StoppedText(i, count));
                stopped = true;
                break;
            }
            if (std::string error = session::WriteTagEdit(paths[static_cast<std::size_t>(i)], edits, options, group);
                !error.empty())
                failures.push_back(std::move(error));
        }
    }
    // The count box says how many files took the fields.
    if (!stopped && written > 0)
        LongCommand.Finish(QStringLiteral("Written to %1 files").arg(TLongCommand::Count(written)));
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
