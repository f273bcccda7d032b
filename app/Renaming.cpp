// Renaming files after their tags: the selected one or every entry.
#include "app/Unit1.h"

#include "platform/Rename.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// The folder part of a path without its closing '/', except for the root
// folder: "/music/a.mp3" gives "/music", "/a.mp3" gives "/".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A name that stays in its folder: no separator, not "." or "..", not empty.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

// Moves the file at `path` to the name the boxes give, in its own folder.
// A name that would leave the folder is refused and an existing file is never
// replaced: the move then fails, and failures are not reported.
static void RenameByBoxes(const TForm1& form, const std::string& path)
{
    std::string name;
    if (form.TitleRb->isChecked())
        name = form.TitleEdit->text().toStdString() + ".mp3";
    else
        name = form.ArtistEdit->text().toStdString() + form.Separator->text().toStdString() +
               form.TitleEdit->text().toStdString() + ".mp3";
    if (!IsPlainName(name))
        return;
    // A path without a folder part names a file of the current folder: the
    // new name stays there.
    const std::string folder = FolderOf(path);
    const std::string newPath = folder.empty() ? name : folder + "/" + name;
    platform::RenameNoReplace(path, newPath);
}

void TForm1::RenameOneBtnClick(QObject*)
{
    if (ListBox1->Count() == 0)
        return;
    Remote->Stop();
    const std::string path = ListBox1->Get(ListBox1->ItemIndex());
    MP3Tag1.setFilename(path);
    FillTagBoxes(TagComponentFields(), tbAllTagBoxes); // locked boxes too
    RenameByBoxes(*this, path);
}

void TForm1::RenameAllBtnClick(QObject*)
{
    Remote->Stop();
    const int count = ListBox1->Count();
    for (int i = 0; i < count; ++i) {
        const std::string path = ListBox1->Get(i);
        MP3Tag1.setFilename(path);
        FillTagBoxes(TagComponentFields(), tbTitle | tbArtist);
        RenameByBoxes(*this, path);
    }
}
