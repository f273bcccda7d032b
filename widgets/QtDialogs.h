// The Qt side of the dialog seam (platform/Dialogs.h): message boxes,
// the file-open and file-save dialogs and the folder chooser.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

class QWidget;

namespace widgets {

class QtDialogs final : public platform::Dialogs {
public:
    platform::TModalResult MessageBox(std::string_view caption, std::string_view text,
                                      platform::TMsgDlgType type, unsigned buttons) override;
    bool OpenFile(platform::FileDialogRequest& request) override;
    bool SaveFile(platform::FileDialogRequest& request) override;
    bool ChooseFolder(std::string_view prompt, std::string& folder) override;
    bool AskNumberTracks(platform::NumberTracksRequest& request) override;
    bool ConfirmPreview(const platform::PreviewRequest& request) override;
    bool AskFieldChange(platform::FieldChangeRequest& request) override;
};

// "MP3 Files|*.mp3|All|*.*" as Qt writes it: "MP3 Files (*.mp3);;All (*.*)".
QString QtFilterOf(std::string_view filter);

} // namespace widgets
