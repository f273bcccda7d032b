#include "mpegaudio/FrameSearch.h"

#include "mpegaudio/MPEGHeader.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace mpegaudio {

namespace {

// Messages are pumped whenever the read position reaches a multiple of this.
constexpr std::int64_t kPumpInterval = 300;

// Reads of the page cache into an unaligned buffer are much slower, so the
// buffer is page aligned. The first read is small (most files start with a
// frame, and the confirming header lies within it); later reads grow.
constexpr std::size_t kAlignment = 4096;
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kMaxChunk = 256 * 1024;

struct FreeDeleter {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};

class ScanBuffer {
public:
    ScanBuffer(platform::File& file, std::int64_t length) : FFile(file), FEnd(length) {}

    // The end of the data: the file's length, or less when a read finds the
    // file shorter than it was.
    std::int64_t End() const { return FEnd; }

    // The byte at `pos`; false at the end of the data.
    bool ByteAt(std::int64_t pos, unsigned char& byte)
    {
        if (!Covers(pos) && !Fill(pos))
            return false;
        byte = FData[pos - FStart];
        return true;
    }

    // The first offset in [pos, stop) that holds 0xFF, or `stop` (or the end
    // of the data when that comes first).
    std::int64_t NextFF(std::int64_t pos, std::int64_t stop)
    {
        while (pos < stop) {
            if (!Covers(pos) && !Fill(pos))
                return pos;
            const std::int64_t until = std::min(stop, FStart + static_cast<std::int64_t>(FCount));
            const unsigned char* from = FData.get() + (pos - FStart);
            const void* hit = std::memchr(from, 0xFF, static_cast<std::size_t>(until - pos));
            if (hit)
                return pos + (static_cast<const unsigned char*>(hit) - from);
            pos = until;
        }
        return stop;
    }

    // Four bytes at `pos` as a header word; false when fewer remain.
    bool WordAt(std::int64_t pos, std::uint32_t& word)
    {
        if (pos < 0 || pos + 4 > FEnd)
            return false;
        unsigned char b[4];
        if (Covers(pos) && Covers(pos + 3)) {
            std::memcpy(b, FData.get() + (pos - FStart), 4);
        } else if (FFile.ReadAt(b, 4, pos) != 4) {
            return false;
        }
        word = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
        return true;
    }

private:
    bool Covers(std::int64_t pos) const
    {
        return pos >= FStart && pos < FStart + static_cast<std::int64_t>(FCount);
    }

    bool Fill(std::int64_t pos)
    {
        if (pos >= FEnd)
            return false;
        const std::size_t want = FChunk;
        if (FCapacity < want) {
            auto* p = static_cast<unsigned char*>(std::aligned_alloc(kAlignment, want));
            if (!p)
                throw std::bad_alloc();
            FData.reset(p);
            FCapacity = want;
        }
        FChunk = std::min(FChunk * 4, kMaxChunk);
        const std::size_t n = FFile.ReadAt(FData.get(), static_cast<std::size_t>(std::min<std::int64_t>(want, FEnd - pos)), pos);
        FStart = pos;
        FCount = n;
        if (n == 0) {
            FEnd = pos; // the file became shorter
            return false;
        }
        return true;
    }

    platform::File& FFile;
    std::int64_t FEnd;
    std::unique_ptr<unsigned char[], FreeDeleter> FData;
    std::size_t FCapacity = 0;
    std::size_t FChunk = kFirstChunk;
    std::int64_t FStart = 0;
    std::size_t FCount = 0;
};

// One pump for every multiple of the interval in (from, to].
void PumpPassed(std::int64_t from, std::int64_t to)
{
    for (std::int64_t n = to / kPumpInterval - from / kPumpInterval; n > 0; --n)
        platform::PumpMessages();
}

void Reject(TMPEGInfo& info)
{
    ClearStreamFields(info);
    info.Duration = 0;
}

bool CannotStartHeader(std::uint32_t lowBytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (((lowBytes >> (8 * i)) & 0xFF) == 0xFF)
            return false;
    return true;
}

} // namespace

std::int64_t FindFirstFrame(platform::File& file, std::int64_t fileLength, std::int32_t searchLimit, TMPEGInfo& info)
{
    ScanBuffer in(file, fileLength);
    const std::int64_t none = fileLength + 1;
    const std::int64_t limit = std::max<std::int32_t>(searchLimit, 0);
    auto pastLimit = [&](std::int64_t pos) { return limit != 0 && pos > limit; };

    std::int64_t pos = 0; // bytes consumed
    for (;;) {
        // 1. The next four bytes as the candidate.
        std::uint32_t word = 0;
        if (!in.WordAt(pos, word))
            break;
        pos += 4;

        // 2. Every byte offset in turn, until a header decodes as valid.
        while (!DecodeHeader(word, info)) {
            if (pos >= in.End() || pastLimit(pos))
                break;
            // No header starts at a byte other than 0xFF: when none of the
            // three bytes still in the word is one, go straight to the next
            // 0xFF. The skipped positions count for the pump all the same.
            if (CannotStartHeader(word, 3)) {
                const std::int64_t stop = limit != 0 ? std::min(in.End(), limit + 1) : in.End();
                const std::int64_t next = in.NextFF(pos, stop);
                if (next > pos) {
                    PumpPassed(pos, next);
                    pos = next;
                    word = 0; // the skipped bytes hold no 0xFF
                    continue;
                }
            }
            unsigned char byte;
            if (!in.ByteAt(pos, byte))
                break;
            word = (word << 8) | byte;
            ++pos;
            if (pos % kPumpInterval == 0)
                platform::PumpMessages();
        }

        // 3. The candidate starts four bytes before the read position.
        const std::int64_t first = pos - 4;
        // 4. Room for the frame in the file.
        const std::int64_t room = fileLength - first - info.FrameLength + 2 * (info.ErrorProtection ? 1 : 0);
        if (IsValid(info) && room > 0) {
            // 5. Confirmation by the header one frame length on.
            std::uint32_t next = 0;
            if (in.WordAt(first + info.FrameLength, next) && DecodeHeader(next, info))
                return first;
            // 6. Rejected: the search goes on at the following byte.
            Reject(info);
            pos = first + 1;
        } else {
            // 7. Rejected: the next candidate starts after these four bytes.
            Reject(info);
        }
        // 8. Go on while data and the limit allow.
        if (pos >= in.End() || pastLimit(pos))
            break;
    }
    Reject(info);
    return none;
}

} // namespace mpegaudio
