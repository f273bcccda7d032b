// TDirChooser: lets the user pick a folder and leaves its path in Text.
// The dialog is the folder chooser of the dialog seam (platform/Dialogs.h):
// folders of the file system only, starting in the folder of Text (the one
// chosen last; none while Text is empty), Title as prompt.
#pragma once

#include <string>

namespace filescan {

class TDirChooser {
public:
    TDirChooser();

    // Shows the folder dialog modally. True when a folder was chosen (Text
    // then holds its path); false when cancelled, Text keeping its value.
    bool Execute();

    // Plain stores. DefaultDir, DefaultSubDir and ReadOnly are kept but no
    // operation consults them.
    const std::string& DefaultDir() const { return FDefaultDir; }
    void setDefaultDir(std::string value) { FDefaultDir = std::move(value); }
    const std::string& DefaultSubDir() const { return FDefaultSubDir; }
    void setDefaultSubDir(std::string value) { FDefaultSubDir = std::move(value); }
    // The chosen folder's path (UTF-8, as the file system names it).
    const std::string& Text() const { return FText; }
    void setText(std::string value) { FText = std::move(value); }
    // The prompt, in Windows-1252 bytes as it is stored; shown decoded.
    const std::string& Title() const { return FTitle; }
    void setTitle(std::string value) { FTitle = std::move(value); }
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool value) { FReadOnly = value; }

private:
    std::string FDefaultDir;
    std::string FDefaultSubDir;
    std::string FText;
    std::string FTitle;
    bool FReadOnly = false;
};

} // namespace filescan
