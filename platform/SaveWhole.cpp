#include "platform/SaveWhole.h"

#include "platform/Errors.h"
#include "platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace platform {

namespace {

// Links followed before the chain is taken for a loop, as the system does.
constexpr int kMaxLinks = 40;
// The target's name is cut to this many bytes in the new file's name, so the
// name stays within the system's limit of 255.
constexpr std::size_t kNameInTemp = 200;

// The file a save replaces: `path` with every symbolic link followed (the
// link's text taken relative to the link's folder). Gives ELOOP for a chain
// that does not end.
int FollowLinks(std::string& path)
{
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno; // a new file is made there
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), text.data(), text.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= text.size())
            continue; // it changed meanwhile: look again
        text.resize(static_cast<std::size_t>(n));
        path = text.front() == PathDelim ? text : ExtractFilePath(path) + text;
    }
    return ELOOP;
}

// A new file beside `target`, hidden, of a name no other file has.
int CreateBeside(const std::string& target, File& file, std::string& name)
{
    const std::string folder = ExtractFilePath(target);
    const std::string base = ExtractFileName(target).substr(0, kNameInTemp);
    static unsigned counter = 0;
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d-%x-%llx.part", static_cast<int>(getpid()), ++counter, stamp);
        name = folder + "." + base + suffix;
        const int error = file.CreateNew(name);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

void CopyInto(File& to, const std::string& from)
{
    File old;
    if (const int error = old.Open(from, File::Mode::Read))
        throw EInOutError(error);
    char buffer[64 * 1024];
    while (const std::size_t got = old.Read(buffer, sizeof buffer))
        to.Write(buffer, got);
}

// Syncs the folder that holds `path`, so the rename is on the disk too.
int SyncFolderOf(const std::string& path)
{
    std::string folder = ExtractFilePath(path);
    if (folder.empty())
        folder = ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : errno; // EINVAL: the file system has no sync
    close(fd);
    return result;
}

} // namespace

void SaveWhole(const std::string& fileName, const std::function<void(File&)>& write, bool append)
{
    auto fail = [&](int code) { throw EFCreateError(fileName, IoErrorText(code)); };

    std::string target = fileName;
    if (const int error = FollowLinks(target))
        fail(error);
    struct stat old{};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        fail(errno);
    if (exists && !S_ISREG(old.st_mode))
        throw EFCreateError(fileName, "not a regular file");
    // A file its owner made read-only is not replaced, though the folder would allow it.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        fail(errno);

    File file;
    std::string temp;
    if (const int error = CreateBeside(target, file, temp))
        fail(error == ENOENT ? ENOTDIR : error); // only the folder can be missing: "Path not found"
    // From here on the new file goes again unless it has replaced the target.
    struct Remove {
        const std::string* Name;
        ~Remove()
        {
            if (Name)
                unlink(Name->c_str());
        }
    } remove{&temp};

    try {
        if (append && exists)
            CopyInto(file, target);
        write(file);
        if (exists) {
            // Owner and group where the system lets us (EPERM: a user cannot
            // give a file away); then the mode, which a change of owner cuts.
            if (fchown(file.Handle(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
                throw EInOutError(errno);
            if (fchmod(file.Handle(), old.st_mode & 07777) != 0)
                throw EInOutError(errno);
        }
        file.Sync();
    } catch (const EInOutError& e) {
        throw EFCreateError(fileName, e.what());
    }
    if (const int error = file.CloseChecked())
        fail(error);
    if (rename(temp.c_str(), target.c_str()) != 0)
        fail(errno);
    remove.Name = nullptr;
    if (const int error = SyncFolderOf(target))
        fail(error);
}

} // namespace platform
