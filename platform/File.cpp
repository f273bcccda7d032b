/*
 * Wraps one POSIX descriptor, with -1 standing for closed. Opening and creating return an errno
 * value, or 0 on success, and first close whatever was open; reading, writing, seeking and the
 * other operations throw EInOutError instead. The transfer loops share Retry, which decides
 * whether a failed call is repeated, so interrupted calls and descriptors that are not ready stay
 * hidden from callers.
 */
#include "platform/File.h"

#include "platform/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// After EAGAIN on the non-blocking descriptor of a FIFO or device: waits
// until it is ready, as a blocking descriptor would.
void WaitFor(int fd, short events)
{
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0)
        if (errno != EINTR)
            throw EInOutError(errno);
}

// Judges the errno of the call that just failed, so nothing that could change errno may come
// between that call and this one. When it returns false, errno is still the original error for the
// caller to throw.
bool Retry(int fd, short events)
{
    if (errno == EINTR)
        return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitFor(fd, events);
        return true;
    }
    return false;
}

} // namespace

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Close();
        // Ownership moves with the number; resetting the other object keeps its later Close from
        // closing a descriptor now in use here.
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

int File::Open(std::string_view path, Mode mode)
{
    Close();
    const int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(std::string(path).c_str(), flags);
    if (fd < 0)
        return errno;
    // The descriptor stays non-blocking (clearing the flag would cost two
    // calls per file); regular files never block, and a read or write that
    // would block waits for the descriptor instead (WaitFor).
    FFd = fd;
    return 0;
}

int File::Create(std::string_view path)
{
    return CreateWith(path, O_TRUNC);
}

int File::CreateNew(std::string_view path)
{
    return CreateWith(path, O_EXCL);
}

int File::CreateWith(std::string_view path, int flags)
{
    Close();
    // With O_TRUNC an existing file is emptied; with O_EXCL it is left alone and the call returns
    // EEXIST. The mode 0666 is narrowed by the process's umask.
    const int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return errno;
    FFd = fd;
    return 0;
}

int File::CloseChecked() noexcept
{
    if (FFd < 0)
        return 0;
    // Linux releases the descriptor even when close reports EINTR, so this counts as success; a
    // second close could hit a number already reused by another thread.
    const int result = ::close(FFd) == 0 || errno == EINTR ? 0 : errno;
    FFd = -1;
    return result;
}

void File::Close() noexcept
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

struct stat File::Stat() const
{
    struct stat st;
    if (::fstat(FFd, &st) != 0)
        throw EInOutError(errno);
    return st;
}

std::int64_t File::Size() const
{
    return Stat().st_size;
}

// One successful read is enough, so the result may be less than count before the end of the file;
// 0 means the end when count is not 0.
std::size_t File::Read(void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (!Retry(FFd, POLLIN))
            throw EInOutError(errno);
    }
}

std::size_t File::ReadAt(void* buffer, std::size_t count, std::int64_t offset)
{
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    // Unlike Read, this goes on after a short read and stops early only at the end of the file:
    // 128 bytes asked at offset 1000 of a 1100-byte file return 100.
    while (done < count) {
        const ssize_t n = ::pread(FFd, p + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n == 0)
            break;
        if (n < 0) {
            if (Retry(FFd, POLLIN))
                continue;
            throw EInOutError(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::Write(const void* buffer, std::size_t count)
{
    const auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(FFd, p, count);
        if (n < 0) {
            if (Retry(FFd, POLLOUT))
                continue;
            throw EInOutError(errno);
        }
        // A write may take only part of the data: if 4 of 10 bytes went out, the next round sends
        // the other 6. An error thrown midway leaves the earlier part written.
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

void File::WriteAt(const void* buffer, std::size_t count, std::int64_t offset)
{
    const auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pwrite(FFd, p, count, offset);
        if (n < 0) {
            if (Retry(FFd, POLLOUT))
                continue;
            throw EInOutError(errno);
        }
        p += n;
        offset += n;
        count -= static_cast<std::size_t>(n);
    }
}

std::int64_t File::Seek(std::int64_t offset)
{
    const off_t r = ::lseek(FFd, offset, SEEK_SET);
    if (r < 0)
        throw EInOutError(errno);
    return r;
}

std::int64_t File::SeekEnd(std::int64_t offset)
{
    const off_t r = ::lseek(FFd, offset, SEEK_END);
    if (r < 0)
        throw EInOutError(errno);
    return r;
}

void File::Truncate(std::int64_t length)
{
    if (::ftruncate(FFd, length) != 0)
        throw EInOutError(errno);
}

void File::Sync()
{
    // EINVAL and EROFS are tolerated because some descriptors, such as pipes, do not support
    // syncing; other failures, such as EIO, are thrown.
    if (::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS)
        throw EInOutError(errno);
}

} // namespace platform
