#include "platform/Dialogs.h"

namespace platform {

namespace {
class SilentDialogs final : public Dialogs {
public:
    TModalResult MessageBox(std::string_view, std::string_view, TMsgDlgType, unsigned buttons) override
    {
        // The order decides: OK wins over Cancel, and Cancel over No. Yes with No gives mrNo, so
        // nothing is ever confirmed by Yes.
        if (buttons & mbOK)
            return mrOk;
        if (buttons & mbCancel)
            return mrCancel;
        return mrNo;
    }
    bool OpenFile(FileDialogRequest&) override { return false; }
    bool SaveFile(FileDialogRequest&) override { return false; }
    bool ChooseFolder(std::string_view, std::string&) override { return false; }
};

SilentDialogs gSilent;
Dialogs* gCurrent = nullptr;
std::string gTitle = "Trackmill";
} // namespace

bool Dialogs::ConfirmPreview(const PreviewRequest&)
{
    return false;
}

bool Dialogs::AskFieldChange(FieldChangeRequest&)
{
    return false;
}

Dialogs& CurrentDialogs()
{
    return gCurrent ? *gCurrent : static_cast<Dialogs&>(gSilent);
}

Dialogs* InstallDialogs(Dialogs* dialogs)
{
    // Handing this back to InstallDialogs later restores the earlier state, nullptr included.
    Dialogs* previous = gCurrent;
    gCurrent = dialogs;
    return previous;
}

const std::string& ApplicationTitle() { return gTitle; }
void SetApplicationTitle(std::string title) { gTitle = std::move(title); }

void ShowMessage(std::string_view text)
{
    CurrentDialogs().MessageBox("", text, TMsgDlgType::mtCustom, mbOK);
}

void ShowErrorBox(std::string_view text)
{
    CurrentDialogs().MessageBox("", text, TMsgDlgType::mtError, mbOK);
}

bool Dialogs::AskNumberTracks(NumberTracksRequest&)
{
    return false;
}

} // namespace platform
