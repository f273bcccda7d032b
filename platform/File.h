// An open file, closed when the object goes. Opening returns the platform's
// error code (errno); reads and writes after a successful open raise
// EInOutError.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class File {
public:
    enum class Mode { Read, ReadWrite };

    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    File& operator=(File&& other) noexcept;

    // 0 on success, otherwise errno. A FIFO or device never blocks the open;
    // the descriptor stays non-blocking, and a read or write that would
    // block waits until it can go on, as on a blocking one.
    int Open(std::string_view path, Mode mode);
    // Creates or truncates the file for writing; 0 or errno.
    int Create(std::string_view path);
    // Creates a new file for writing (mode 0666 less the umask); EEXIST when
    // something exists at the path already. 0 or errno.
    int CreateNew(std::string_view path);
    void Close() noexcept;
    // Closes the file; 0 or the errno of the close (a file system may report
    // a failed write only here).
    int CloseChecked() noexcept;
    bool IsOpen() const noexcept { return FFd >= 0; }
    // Takes an open descriptor (closing any held before); Detach gives it
    // back without closing it.
    void Attach(int fd) noexcept
    {
        Close();
        FFd = fd;
    }
    int Detach() noexcept
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    int Handle() const noexcept { return FFd; }

    // The facts of the open file (fstat); raises EInOutError.
    struct stat Stat() const;
    std::int64_t Size() const;

    // Reads up to `count` bytes at the current position; returns the number
    // read (0 at the end). Interrupted reads are retried.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads up to `count` bytes at `offset`, position unchanged.
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);
    // Writes all bytes at the current position.
    void Write(const void* buffer, std::size_t count);
    void WriteAt(const void* buffer, std::size_t count, std::int64_t offset);
    std::int64_t Seek(std::int64_t offset);
    std::int64_t SeekEnd(std::int64_t offset = 0);
    void Truncate(std::int64_t length);
    void Sync();

private:
    // Opens for writing, creating the file (mode 0666 less the umask), with
    // O_TRUNC or O_EXCL; 0 or errno.
    int CreateWith(std::string_view path, int flags);
    int FFd = -1;
};

} // namespace platform
