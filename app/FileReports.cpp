// What the window says about the files a command could not read or write:
// the reason for one file, and the files a command left out, in one warning.
#include "app/Unit1.h"

#include "platform/Dialogs.h"

#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string ErrnoText(int error)
{
    const char* text = ::strerrordesc_np(error);
    return text ? text : "error " + std::to_string(error);
}

} // namespace

std::string TForm1::FileReason(const std::string& path, int error)
{
    if (path.empty())
        return "no file is selected";
    // A load reports a folder or a missing file alike (no file there): the
    // file system tells them apart.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return ErrnoText(errno);
    if (S_ISDIR(st.st_mode))
        return ErrnoText(EISDIR);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (error != 0 && error != ENOENT)
        return ErrnoText(error);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ErrnoText(errno);
    ::close(fd);
    return error != 0 ? ErrnoText(error) : std::string();
}

void TForm1::ReportLeftOut(const std::vector<std::string>& failures, const std::string& consequence)
{
    if (failures.empty())
        return;
    std::string text = failures.size() == 1 ? "1 file could not be read:"
                                            : std::to_string(failures.size()) + " files could not be read:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    if (!consequence.empty())
        text += "\n" + consequence;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}

QString TForm1::ListCountText() const
{
    const int count = ListBox1->Count();
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(TLongCommand::Count(count));
}

void TForm1::ShowListCount()
{
    CountLbl->setText(ListCountText());
}
