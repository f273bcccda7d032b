#include "filescan/DirChooser.h"

#include "platform/Charset.h"
#include "platform/Dialogs.h"

namespace filescan {

// "Selectionnez un répertoire" in Windows-1252: 0xE9 is the accented e.
static const char kDefaultTitle[] = "Selectionnez un r\xE9pertoire";

TDirChooser::TDirChooser() : FTitle(kDefaultTitle) {}

bool TDirChooser::Execute()
{
    // The dialog starts in the folder chosen last (none at first).
    std::string folder = FText;
    if (!platform::CurrentDialogs().ChooseFolder(platform::TagToUtf8(platform::UpToFirstZero(FTitle), platform::csWindows1252), folder))
        return false;
    FText = std::string(platform::UpToFirstZero(folder));
    return true;
}

} // namespace filescan
