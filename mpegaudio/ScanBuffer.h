// The bytes of an open file as the reader looks at them: one page-aligned
// buffer that follows the scan (a small first read, later reads growing),
// and a second one for the end of the file, where trailing tags are read.
// Everything outside both is read straight from the file.
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace mpegaudio {

class ScanBuffer {
public:
    ScanBuffer(platform::File& file, std::int64_t length) : FFile(file), FEnd(length) {}
    ~ScanBuffer();
    ScanBuffer(const ScanBuffer&) = delete;
    ScanBuffer& operator=(const ScanBuffer&) = delete;

    // The end of the data: the file's length, or less when a read finds the
    // file shorter than it was.
    std::int64_t End() const { return FEnd; }

    // The byte at `pos`; false at the end of the data.
    bool ByteAt(std::int64_t pos, unsigned char& byte);

    // The first offset in [pos, stop) that holds 0xFF, or `stop` (or the end
    // of the data when that comes first).
    std::int64_t NextFF(std::int64_t pos, std::int64_t stop);

    // Four bytes at `pos` as a big-endian word; false when fewer remain.
    bool WordAt(std::int64_t pos, std::uint32_t& word);

    // Copies the `count` bytes at `pos` into `out`; false when they do not
    // all lie within the data.
    bool Bytes(std::int64_t pos, std::size_t count, unsigned char* out);

    // Up to `count` bytes at `offset` into `out`, fewer at the end of the
    // data: from the buffers as far as they hold them, the rest from the
    // file. Returns the bytes copied.
    std::size_t ReadAt(void* out, std::size_t count, std::int64_t offset);

    // Makes the scan buffer start at `pos` unless it already holds the
    // bytes [pos, pos + count) (as far as the data reaches): one small read,
    // however far from the last one.
    void Reserve(std::int64_t pos, std::size_t count);

    // Reads the last `count` bytes of the data into the tail buffer, unless
    // the scan buffer already holds them.
    void LoadTail(std::size_t count);

private:
    struct FreeDeleter {
        void operator()(unsigned char* p) const noexcept { std::free(p); }
    };
    using Block = std::unique_ptr<unsigned char[], FreeDeleter>;

    bool Covers(std::int64_t pos, std::int64_t count = 1) const;
    // The next read of a scan: each one larger than the last, up to a limit.
    bool Fill(std::int64_t pos);
    bool Fill(std::int64_t pos, std::size_t count);

    platform::File& FFile;
    std::int64_t FEnd;
    Block FData;
    std::size_t FCapacity = 0;
    std::size_t FChunk = 4096; // the next read of the scan
    std::int64_t FStart = 0;
    std::size_t FCount = 0;
    Block FTail;
    std::int64_t FTailStart = 0;
    std::size_t FTailCount = 0;
    std::size_t FTailCapacity = 0;
};

} // namespace mpegaudio
