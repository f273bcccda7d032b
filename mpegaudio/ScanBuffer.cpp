#include "mpegaudio/ScanBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mpegaudio {

namespace {

// Reads of the page cache into an unaligned buffer are much slower, so the
// buffers are page aligned. The first read is small (most files start with a
// frame, and the confirming header lies within it); later reads grow.
constexpr std::size_t kAlignment = 4096;
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kMaxChunk = 256 * 1024;

// One-page blocks given back by the buffers of this thread, for the next
// ones: a reader that loads file after file allocates none of them anew.
struct PageStash {
    unsigned char* Blocks[2] = {};
    int Count = 0;
    ~PageStash()
    {
        for (int i = 0; i < Count; ++i)
            std::free(Blocks[i]);
    }
};
thread_local PageStash tPages;

std::size_t Rounded(std::size_t size) { return (size + kAlignment - 1) / kAlignment * kAlignment; }

unsigned char* AlignedBlock(std::size_t size)
{
    if (Rounded(size) == kAlignment && tPages.Count > 0)
        return tPages.Blocks[--tPages.Count];
    auto* p = static_cast<unsigned char*>(std::aligned_alloc(kAlignment, Rounded(size)));
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

ScanBuffer::~ScanBuffer()
{
    // One-page blocks go to the stash, larger ones back to the heap.
    auto keep = [](Block& block, std::size_t capacity) {
        if (block && Rounded(capacity) == kAlignment && tPages.Count < 2)
            tPages.Blocks[tPages.Count++] = block.release();
    };
    keep(FData, FCapacity);
    keep(FTail, FTailCapacity);
}

bool ScanBuffer::Covers(std::int64_t pos, std::int64_t count) const
{
    return pos >= FStart && pos + count <= FStart + static_cast<std::int64_t>(FCount);
}

bool ScanBuffer::ByteAt(std::int64_t pos, unsigned char& byte)
{
    if (!Covers(pos) && !Fill(pos))
        return false;
    byte = FData[static_cast<std::size_t>(pos - FStart)];
    return true;
}

std::int64_t ScanBuffer::NextFF(std::int64_t pos, std::int64_t stop)
{
    while (pos < stop) {
        if (!Covers(pos) && !Fill(pos))
            return pos;
        // The search stops at whichever comes first, the end of the buffered bytes or `stop`, so a
        // 0xFF buffered past `stop` is not reported.
        const std::int64_t until = std::min(stop, FStart + static_cast<std::int64_t>(FCount));
        const unsigned char* from = FData.get() + (pos - FStart);
        const void* hit = std::memchr(from, 0xFF, static_cast<std::size_t>(until - pos));
        if (hit)
            return pos + (static_cast<const unsigned char*>(hit) - from);
        pos = until;
    }
    return stop;
}

bool ScanBuffer::WordAt(std::int64_t pos, std::uint32_t& word)
{
    unsigned char b[4];
    if (!Bytes(pos, 4, b))
        return false;
    word = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    return true;
}

bool ScanBuffer::Bytes(std::int64_t pos, std::size_t count, unsigned char* out)
{
    const auto n = static_cast<std::int64_t>(count);
    if (pos < 0 || pos + n > FEnd)
        return false;
    if (Covers(pos, n)) {
        std::memcpy(out, FData.get() + (pos - FStart), count);
        return true;
    }
    if (FTail && pos >= FTailStart && pos + n <= FTailStart + static_cast<std::int64_t>(FTailCount)) {
        std::memcpy(out, FTail.get() + (pos - FTailStart), count);
        return true;
    }
    // A confirmation far ahead of the scan reads just its bytes, so that
    // the scan keeps its buffer.
    return FFile.ReadAt(out, count, pos) == count;
}

std::size_t ScanBuffer::ReadAt(void* out, std::size_t count, std::int64_t offset)
{
    if (offset < 0 || offset >= FEnd)
        return 0;
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), FEnd - offset));
    auto* to = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    // The part the scan buffer holds from `offset` on.
    if (FData && offset >= FStart && offset < FStart + static_cast<std::int64_t>(FCount)) {
        done = std::min(count, static_cast<std::size_t>(FStart + static_cast<std::int64_t>(FCount) - offset));
        std::memcpy(to, FData.get() + (offset - FStart), done);
    } else if (FTail && offset >= FTailStart && offset + static_cast<std::int64_t>(count) <= FTailStart + static_cast<std::int64_t>(FTailCount)) {
        std::memcpy(to, FTail.get() + (offset - FTailStart), count);
        return count;
    }
    if (done < count)
        done += FFile.ReadAt(to + done, count - done, offset + static_cast<std::int64_t>(done));
    return done;
}

void ScanBuffer::Reserve(std::int64_t pos, std::size_t count)
{
    const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(count), FEnd - pos);
    // The explicit size leaves FChunk alone, so a jump does not enlarge the scan's next read; even
    // a 4-byte request reads kFirstChunk bytes.
    if (want > 0 && !Covers(pos, want))
        Fill(pos, std::max(count, kFirstChunk));
}

void ScanBuffer::LoadTail(std::size_t count)
{
    const std::int64_t from = std::max<std::int64_t>(0, FEnd - static_cast<std::int64_t>(count));
    if (FEnd <= from || Covers(from, FEnd - from))
        return;
    const auto n = static_cast<std::size_t>(FEnd - from);
    if (!FTail) {
        FTail.reset(AlignedBlock(count));
        FTailCapacity = count;
    }
    FTailStart = from;
    FTailCount = FFile.ReadAt(FTail.get(), n, from);
}

bool ScanBuffer::Fill(std::int64_t pos)
{
    // Successive scan reads ask for 4096, 16384, 65536 and then 262144 bytes.
    const std::size_t want = FChunk;
    FChunk = std::min(FChunk * 4, kMaxChunk);
    return Fill(pos, want);
}

bool ScanBuffer::Fill(std::int64_t pos, std::size_t want)
{
    if (pos >= FEnd)
        return false;
    if (FCapacity < want) {
        // The new block is allocated before the old one is freed, so a failed allocation leaves
        // the window intact.
        FData.reset(AlignedBlock(want));
        FCapacity = want;
    }
    const std::size_t n = FFile.ReadAt(FData.get(), static_cast<std::size_t>(std::min<std::int64_t>(want, FEnd - pos)), pos);
    FStart = pos;
    // A short but non-empty read is kept as it is; the next Fill behind it finds the end.
    FCount = n;
    if (n == 0) {
        FEnd = pos; // the file became shorter
        return false;
    }
    return true;
}

} // namespace mpegaudio
