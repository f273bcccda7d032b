// Edit > Undo and Edit > Redo: the window's side of the session's history
// (session/History.h). The steps are made by the session's commands; here
// the menu items follow the history, and what a step could not take back
// or forth is shown in one warning.
#include "app/Unit1.h"

#include "platform/Dialogs.h"

#include <QAction>

namespace {

void Report(const session::TOutcome& outcome)
{
    if (const std::string text = outcome.Text(); !text.empty())
        platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}

} // namespace

void TForm1::Undo1Click(QObject*)
{
    if (!Session->History.CanUndo() || LongCommand.Busy())
        return;
    Remote->Stop();
    ShowHistoryOutcome(Session->Undo());
}

void TForm1::Redo1Click(QObject*)
{
    if (!Session->History.CanRedo() || LongCommand.Busy())
        return;
    Remote->Stop();
    ShowHistoryOutcome(Session->Redo());
}

void TForm1::ShowHistoryOutcome(const session::TOutcome& outcome)
{
    if (!Analyser->FileName().empty())
        Analyser->ReadData();
    if (ListBox1->ItemIndex() >= 0)
        ListBox1Click(ListBox1);
    ShowListCount();
    Report(outcome);
}
