/*
 * Swaps a file for a freshly written one, using a lock on the new file to tell other processes
 * that it is in use. ReplaceFile runs the whole path: RemoveLeftovers clears the folder,
 * PrepareReplace fills a TPreparedFile and CommitReplace renames it into place. The TPreparedFile
 * owns the new file from the end of PrepareReplace until the rename, and its Fd, -1 when nothing
 * is held, tells Discard whether there is work. The lock lasts as long as that descriptor, so it
 * is closed only after the temporary name is gone. Expected failures come back as text in
 * TReplaceResult.
 */
#include "id3v2/SafeReplace.h"

#include "id3v2/ID3v2Tag.h"
#include "platform/Errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace id3v2 {

namespace {

constexpr std::string_view kTempPrefix = ".trackmill-";
constexpr std::size_t kTempRandom = 6;

// Device and inode together identify a file, so this tells whether a name still leads to the file
// that was opened.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The names of the extended attributes of an open file (none where the
// file system keeps none).
std::vector<std::string> AttributeNames(int fd)
{
    std::vector<std::string> names;
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0)
        return names;
    std::string list(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(fd, list.data(), list.size());
    if (size < 0)
        return names;
    // The list is names that each end in a zero byte. For "user.a" and "user.b" it has 14 bytes:
    // the ends are found at 6 and 13, and p goes 0, 7, 14 and stops.
    for (std::size_t p = 0; p < static_cast<std::size_t>(size);) {
        const std::size_t end = list.find('\0', p);
        names.push_back(list.substr(p, end - p));
        p = end + 1;
    }
    return names;
}

// Copies the extended attributes of `from` to `to`; an access ACL `to`
// inherited from the folder but `from` does not have goes. Returns an
// error text, empty on success.
std::string CopyAttributes(int from, int to)
{
    const std::vector<std::string> names = AttributeNames(from);
    for (const auto& name : names) {
        ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        // The second read sets `size` again, so a value that shrank in between is copied at its
        // new length. An empty value is still set, as the name alone can carry meaning.
        if (size < 0 || (size = ::fgetxattr(from, name.c_str(), value.data(), value.size())) < 0
            || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
            return "its extended attribute " + name + " cannot be kept: " + ErrorText(errno);
    }
    for (const auto& name : AttributeNames(to))
        if (name.rfind("system.posix_acl", 0) == 0 && std::find(names.begin(), names.end(), name) == names.end())
            ::fremovexattr(to, name.c_str());
    return {};
}

// Creates and locks a new temporary file in the folder; -1 and errno set
// when it cannot.
int CreateTemporary(int dirFd, std::string& name)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Only a name already taken or a lost file leads to another attempt; an error such as a
    // missing permission ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(kTempPrefix);
        for (std::size_t i = 0; i < kTempRandom; ++i)
            name += kChars[arc4random_uniform(sizeof kChars - 1)];
        // O_EXCL makes the open fail on an existing name, even a symbolic link, so no other file
        // is written to. Mode 0600 keeps the content private until PrepareReplace sets the final
        // mode.
        const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A write in another process may have taken it for a leftover
        // between the open and the lock: then it is gone, try another.
        struct stat mine, named;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0
            && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named))
            return fd;
        ::close(fd);
    }
    // The last attempt may have left some other errno, and the caller turns this one into text.
    errno = EEXIST;
    return -1;
}

} // namespace

bool IsTemporaryName(std::string_view fileName)
{
    // The length must match exactly, 11 + 6 = 17 characters; the last six may be anything.
    return fileName.size() == kTempPrefix.size() + kTempRandom && fileName.substr(0, kTempPrefix.size()) == kTempPrefix;
}

std::string ErrorText(int errorCode)
{
    const char* text = ::strerrordesc_np(errorCode);
    return text ? text : "error " + std::to_string(errorCode);
}

void RemoveLeftovers(int dirFd)
{
    // A descriptor of its own, because closedir closes the one it reads from and the caller still
    // needs `dirFd`.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    // The names are collected first, so that the folder does not change while readdir walks it.
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(dir))
        if (IsTemporaryName(e->d_name))
            candidates.emplace_back(e->d_name);
    ::closedir(dir);
    for (const auto& name : candidates) {
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a
        // named pipe.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        // A lock that is not free at once belongs to a running write, whose file is left alone.
        // The name is compared after locking, since it may have passed to another file since the
        // open.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
            && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
}

TReplaceResult PrepareReplace(int dirFd, const std::string& name, int sourceFd, const struct stat& old,
                              const std::function<void(int fd)>& produce, TPreparedFile& prepared)
{
    TReplaceResult result;
    if (!S_ISREG(old.st_mode)) {
        result.Error = "not written: it is not a regular file";
        return result;
    }
    if (old.st_nlink > 1) {
        result.Error = "not written: it has " + std::to_string(old.st_nlink)
            + " hard links, which a new file in its place would break";
        return result;
    }

    std::string tempName;
    const int fd = CreateTemporary(dirFd, tempName);
    if (fd < 0) {
        result.Error = "not written: no new file can be made in its folder: " + ErrorText(errno);
        return result;
    }
    // Callers build the text from errno before this runs, so the unlink and close cannot change
    // the reason reported.
    auto fail = [&](std::string why) {
        ::unlinkat(dirFd, tempName.c_str(), 0);
        ::close(fd);
        result.Error = "not written: " + std::move(why);
        return result;
    };

    struct stat mine;
    if (::fstat(fd, &mine) != 0)
        return fail(ErrorText(errno));
    // The owner is changed only when it differs, so an ordinary user's own file needs no
    // privilege. It comes before the mode because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return fail("its owner and group (" + std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid)
                    + ") cannot be kept: " + ErrorText(errno));
    try {
        produce(fd);
    } catch (const platform::EInOutError& e) {
        return fail(ErrorText(e.ErrorCode));
    }
    if (std::string attributes = CopyAttributes(sourceFd, fd); !attributes.empty())
        return fail(attributes);
    // The mode comes last: writing can clear its special bits, and copying an access ACL can
    // change its group bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return fail("its mode cannot be kept: " + ErrorText(errno));
    // Whatever `prepared` held before is dropped only now, so a failed call leaves it as it was.
    // The folder descriptor is borrowed and must stay open until the file is committed or
    // discarded.
    prepared.Discard();
    prepared.DirFd = dirFd;
    prepared.Name = name;
    prepared.TempName = tempName;
    prepared.Fd = fd;
    prepared.Old = old;
    return result;
}

TReplaceResult CommitReplace(TPreparedFile& prepared, bool sync)
{
    TReplaceResult result;
    auto fail = [&](std::string why) {
        prepared.Discard();
        result.Error = "not written: " + std::move(why);
        return result;
    };
    // Also the answer to a second commit of the same file, as the first one leaves Fd at -1.
    if (prepared.Fd < 0)
        return fail("no new file was made");
    if (sync && ::fsync(prepared.Fd) != 0)
        return fail(ErrorText(errno));

    // The file must still be the one that was read.
    struct stat now;
    if (::fstatat(prepared.DirFd, prepared.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, prepared.Old))
        return fail("it was removed or replaced while the new file was written");
    if (::renameat(prepared.DirFd, prepared.TempName.c_str(), prepared.DirFd, prepared.Name.c_str()) != 0)
        return fail(ErrorText(errno));
    ::close(prepared.Fd);
    // Keeps the later Discard from unlinking the old temporary name and closing a descriptor
    // number that may be in use again.
    prepared.Fd = -1;
    result.Replaced = true;
    return result;
}

void TPreparedFile::Discard()
{
    if (Fd < 0)
        return;
    ::unlinkat(DirFd, TempName.c_str(), 0);
    ::close(Fd);
    Fd = -1;
}

TReplaceResult ReplaceFile(int dirFd, const std::string& name, int sourceFd, const struct stat& old,
                           const std::function<void(int fd)>& produce)
{
    RemoveLeftovers(dirFd);
    TPreparedFile prepared;
    TReplaceResult result = PrepareReplace(dirFd, name, sourceFd, old, produce, prepared);
    if (!result.Error.empty())
        return result;
    result = CommitReplace(prepared, true);
    // Here Error is set while Replaced stays true, so an error text alone does not mean that the
    // old file is still there.
    if (result.Replaced && ::fsync(dirFd) != 0)
        result.Error = "written, but its folder could not be synced: " + ErrorText(errno);
    return result;
}

} // namespace id3v2
