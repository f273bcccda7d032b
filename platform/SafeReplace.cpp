/*
 * Replaces a file by writing a new one beside it and renaming that over the old name, so readers
 * find either the old file or the new one whole. OpenReplaceTarget follows links and notes what
 * the file was; ReplaceTarget then clears leftovers, has PrepareReplace build the new file and
 * CommitReplace check the old one before the rename. A temporary is held under an flock from
 * creation to rename, which is how RemoveLeftovers tells a live one from an abandoned one. These
 * steps return an error text, empty on success. The prepared file borrows the target's DirFd, so
 * the target must outlive it.
 */
#include "platform/SafeReplace.h"

#include "platform/Errors.h"
#include "platform/Path.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kTempPrefix = ".trackmill-";
constexpr std::size_t kTempRandom = 6;
// Links followed before the chain is taken for a loop, as the system does.
constexpr int kMaxLinks = 40;

std::function<void(const std::string&)>& BeforeLastCheck()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Size and modification time down to the nanosecond stand in for comparing contents.
bool Unchanged(const struct stat& a, const struct stat& b)
{
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "something other than a regular file";
}

// The list is a run of names each ending in a zero byte, sized by a first call: for user.a and
// user.b it has 14 bytes, and `p` goes 0, 7, 14. A file without attributes gives no names.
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
    for (std::size_t p = 0; p < static_cast<std::size_t>(size);) {
        const std::size_t end = list.find('\0', p);
        names.push_back(list.substr(p, end - p));
        p = end + 1;
    }
    return names;
}

// Copies the extended attributes of `from` to `to`; an access ACL `to`
// inherited from the folder but `from` does not have goes. An error text
// or empty.
std::string CopyAttributes(int from, int to)
{
    const std::vector<std::string> names = AttributeNames(from);
    for (const auto& name : names) {
        // An attribute may be present with an empty value, so size 0 is copied too and only a
        // negative size is an error.
        ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size < 0 || (size = ::fgetxattr(from, name.c_str(), value.data(), value.size())) < 0
            || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
            return "its extended attribute " + name + " cannot be kept: " + IoErrorText(errno);
    }
    // A default ACL of the folder could otherwise grant access the old file did not.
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(kTempPrefix);
        for (std::size_t i = 0; i < kTempRandom; ++i)
            name += kChars[arc4random_uniform(sizeof kChars - 1)];
        // O_EXCL refuses a name that exists, links included, and mode 0600 keeps other users out
        // until PrepareReplace sets the final mode.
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
    errno = EEXIST;
    return -1;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

TReplaceTarget::~TReplaceTarget()
{
    if (Fd >= 0)
        ::close(Fd);
    if (DirFd >= 0)
        ::close(DirFd);
}

// The length is tested as well as the prefix: a temporary name has 11 + 6 = 17 characters, while
// the records file .trackmill-rollback shares the prefix but has 19, so RemoveLeftovers passes it
// over.
bool IsTemporaryName(std::string_view fileName)
{
    return fileName.size() == kTempPrefix.size() + kTempRandom && fileName.substr(0, kTempPrefix.size()) == kTempPrefix;
}

void SetBeforeLastCheckHook(std::function<void(const std::string& path)> hook) { BeforeLastCheck() = std::move(hook); }

// Fills `target` step by step; after an error whatever was opened stays in it for its destructor
// to close. With no file at the path and `mustExist` false it succeeds without setting Exists, and
// just the folder is open.
std::string OpenReplaceTarget(const std::string& path, TReplaceTarget& target, bool mustExist)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return "not a valid file name";
    // The chain of links, followed by hand so that where it ends is known.
    std::string current = path;
    bool viaLink = false;
    bool ended = false;
    struct stat st {};
    for (int i = 0; i <= kMaxLinks && !ended; ++i) {
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return IoErrorText(errno);
            if (viaLink)
                return "it is a symbolic link to nothing (" + current + ")";
            if (mustExist)
                return IoErrorText(ENOENT);
            st = {};
            ended = true;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            target.Exists = true;
            ended = true;
            break;
        }
        // Some links report size 0, so 256 is assumed then. The extra byte shows truncation: a
        // link of size 10 gets 11 bytes, and a result of 11 means it has grown.
        std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
        if (n < 0)
            return IoErrorText(errno);
        if (static_cast<std::size_t>(n) >= text.size())
            continue; // it changed meanwhile: look again
        text.resize(static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds it: music/now pointing to a.mp3 leads
        // to music/a.mp3.
        current = !text.empty() && text.front() == PathDelim ? text : ExtractFilePath(current) + text;
        viaLink = true;
    }
    if (!ended)
        return "it is a loop of symbolic links";
    if (target.Exists && !S_ISREG(st.st_mode))
        return viaLink ? std::string("it is a symbolic link to ") + KindOf(st.st_mode) + ", not to a regular file"
                       : "not a regular file";
    if (target.Exists && viaLink && st.st_uid != ::geteuid())
        return "it is a symbolic link to a file of another user (" + current + ")";

    target.Path = current;
    target.Name = ExtractFileName(current);
    std::string folder = ExtractFilePath(current);
    if (folder.empty())
        folder = ".";
    if (target.Name.empty())
        return "not a regular file";
    target.DirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.DirFd < 0)
        return IoErrorText(errno == ENOENT ? ENOTDIR : errno); // only the folder can be missing: "Path not found"
    if (!target.Exists)
        return {};

    // Since the lstat the name may have come to mean something else: O_NOFOLLOW refuses a link,
    // O_NONBLOCK keeps a FIFO from blocking the open, and the inode is compared below.
    target.Fd = ::openat(target.DirFd, target.Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (target.Fd < 0)
        return errno == ELOOP ? "it was replaced by a symbolic link while it was opened" : IoErrorText(errno);
    if (::fstat(target.Fd, &target.Facts) != 0)
        return IoErrorText(errno);
    if (!S_ISREG(target.Facts.st_mode) || !SameFile(target.Facts, st))
        return "it was replaced while it was opened";
    if (target.Facts.st_nlink > 1)
        return "it has " + std::to_string(target.Facts.st_nlink) + " hard links, which a new file in its place would break";
    // A file its owner made read-only is not replaced, though the folder would allow it.
    if (::faccessat(target.DirFd, target.Name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return IoErrorText(errno);
    return {};
}

void RemoveLeftovers(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(dir))
        if (IsTemporaryName(e->d_name))
            candidates.emplace_back(e->d_name);
    ::closedir(dir);
    for (const auto& name : candidates) {
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only our own regular files, that no write holds, still under that name.
        struct stat held, named;
        // An flock belongs to the open file, so this also fails for a temporary that this same
        // process is still writing.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
            && held.st_uid == ::geteuid() && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && SameFile(held, named))
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
}

TPreparedFile::~TPreparedFile() { Discard(); }

// A negative Fd means nothing is left to remove, so repeated calls do nothing; CommitReplace sets
// it after the rename.
void TPreparedFile::Discard()
{
    if (Fd < 0)
        return;
    ::unlinkat(DirFd, Name.c_str(), 0);
    ::close(Fd);
    Fd = -1;
}

// The order matters: the owner is set before `produce`, so that a file whose owner cannot be kept
// fails before its content is made, and the attributes after it, because on Linux writing drops
// file capabilities.
std::string PrepareReplace(const TReplaceTarget& target, const std::function<void(int fd)>& produce, TPreparedFile& prepared)
{
    prepared.Discard();
    std::string tempName;
    const int fd = CreateTemporary(target.DirFd, tempName);
    if (fd < 0)
        return "no new file can be made in its folder: " + IoErrorText(errno);
    prepared.DirFd = target.DirFd;
    prepared.Name = tempName;
    prepared.Fd = fd;
    auto fail = [&](std::string why) {
        prepared.Discard();
        return why;
    };

    const struct stat& old = target.Facts;
    if (target.Exists) {
        struct stat mine;
        if (::fstat(fd, &mine) != 0)
            return fail(IoErrorText(errno));
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            return fail("its owner and group (" + std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid)
                        + ") cannot be kept: " + IoErrorText(errno));
    }
    // Only EInOutError becomes a text; any other exception goes on to the caller once the
    // temporary is gone.
    try {
        produce(fd);
    } catch (const EInOutError& e) {
        return fail(e.what());
    } catch (...) {
        prepared.Discard();
        throw;
    }
    if (target.Exists) {
        if (std::string attributes = CopyAttributes(target.Fd, fd); !attributes.empty())
            return fail(attributes);
    }
    // The mode last: a change of owner cuts the set-user and set-group bits.
    const mode_t mode = target.Exists ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (::fchmod(fd, mode) != 0)
        return fail("its mode cannot be kept: " + IoErrorText(errno));
    return {};
}

std::string CommitReplace(const TReplaceTarget& target, TPreparedFile& prepared, bool sync)
{
    auto fail = [&](std::string why) {
        prepared.Discard();
        return why;
    };
    if (prepared.Fd < 0)
        return "no new file was made";
    // The content must be on disk before the name points to it, or a power cut could leave the
    // name on an incomplete file. EINVAL means that this file does not support syncing, and is let
    // pass.
    if (sync && ::fsync(prepared.Fd) != 0 && errno != EINVAL)
        return fail(IoErrorText(errno));

    if (BeforeLastCheck())
        BeforeLastCheck()(target.Path);
    // An existing target is compared with its Facts and then replaced in one step; for a new name
    // there is nothing to compare, so RENAME_NOREPLACE does the guarding.
    const struct stat& old = target.Facts;
    if (target.Exists) {
        // The file must still be the one that was read, as it was read.
        struct stat now;
        if (::fstatat(target.DirFd, target.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, old))
            return fail("it was removed or replaced while the new file was written");
        if (!Unchanged(now, old))
            return fail("it was changed by another program while the new file was written (" + std::to_string(old.st_size)
                        + " bytes before, " + std::to_string(now.st_size) + " now)");
        if (::renameat(target.DirFd, prepared.Name.c_str(), target.DirFd, target.Name.c_str()) != 0)
            return fail(IoErrorText(errno));
    } else if (::renameat2(target.DirFd, prepared.Name.c_str(), target.DirFd, target.Name.c_str(), RENAME_NOREPLACE) != 0) {
        return fail(errno == EEXIST ? "another file took its name while the new file was written" : IoErrorText(errno));
    }
    ::close(prepared.Fd);
    prepared.Fd = -1;
    return {};
}

// `target` must have been opened without error and serves one replacement: its Fd and Facts go on
// describing the old file, so a second call fails in CommitReplace.
std::string ReplaceTarget(TReplaceTarget& target, const std::function<void(int fd)>& produce, bool* replaced)
{
    if (replaced)
        *replaced = false;
    RemoveLeftovers(target.DirFd);
    TPreparedFile prepared;
    if (std::string e = PrepareReplace(target, produce, prepared); !e.empty())
        return e;
    if (std::string e = CommitReplace(target, prepared, true); !e.empty())
        return e;
    // Set before the folder is synced, because a failure there still leaves the new file in place;
    // by it the caller tells a write that happened from one that did not.
    if (replaced)
        *replaced = true;
    if (::fsync(target.DirFd) != 0 && errno != EINVAL)
        return "written, but its folder could not be synced: " + IoErrorText(errno);
    return {};
}

} // namespace platform
