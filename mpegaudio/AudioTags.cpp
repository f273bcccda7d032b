/*
 * Measures the tags on both sides of an MPEG file's audio. Each length function checks a few fixed
 * bytes and returns 0 for anything it does not recognise. The two scans turn those lengths into
 * offsets: one steps forward from byte 0, the other back from the end, and both stop at the first
 * 0 or at a length that breaks their bounds.
 */
#include "mpegaudio/AudioTags.h"

#include "id3v1/Block.h"

#include <cstring>

namespace mpegaudio {

namespace {

// Some tools write a second ID3v2 tag after the first; a few, more.
constexpr int kMaxLeadingTags = 16;

// Seven bits per byte, high byte first: 00 00 02 01 gives 2 * 128 + 1 = 257. Returns -1 for a bad
// byte, since 0 is a valid size.
std::int64_t Syncsafe(const unsigned char* b)
{
    if ((b[0] | b[1] | b[2] | b[3]) & 0x80)
        return -1;
    return (std::int64_t(b[0]) << 21) | (std::int64_t(b[1]) << 14) | (std::int64_t(b[2]) << 7) | b[3];
}

std::uint32_t LittleEndian32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

bool Starts(const unsigned char* bytes, const char* marker)
{
    return std::memcmp(bytes, marker, std::strlen(marker)) == 0;
}

} // namespace

std::int64_t ID3v2TagLength(const unsigned char* h)
{
    if (!Starts(h, "ID3") || h[3] < 2 || h[3] > 4 || h[4] == 0xFF)
        return 0;
    const std::int64_t size = Syncsafe(h + 6);
    if (size < 0)
        return 0;
    // In versions 2 and 3 the bit is ignored. With size 257, a footed version 4 tag spans 10 + 257
    // + 10 = 277 bytes.
    const bool footer = h[3] == 4 && (h[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

std::int64_t ID3v2FooterTagLength(const unsigned char* f)
{
    if (!Starts(f, "3DI") || f[3] != 4 || f[4] == 0xFF || (f[5] & 0x10) == 0)
        return 0;
    const std::int64_t size = Syncsafe(f + 6);
    return size < 0 ? 0 : 20 + size;
}

std::int64_t APEv2TagLength(const unsigned char* f)
{
    if (!Starts(f, "APETAGEX"))
        return 0;
    const std::uint32_t version = LittleEndian32(f + 8);
    if (version != 1000 && version != 2000)
        return 0;
    const bool hasHeader = (LittleEndian32(f + 20) & 0x80000000u) != 0;
    // Added in 64 bits, so a size near 4 GiB cannot wrap to a small length.
    const std::int64_t length = std::int64_t(LittleEndian32(f + 12)) + (hasHeader ? 32 : 0);
    return length < 32 ? 0 : length;
}

std::int64_t Lyrics3v2Length(const unsigned char* e)
{
    if (!Starts(e + 6, "LYRICS200"))
        return 0;
    std::int64_t size = 0;
    for (int i = 0; i < 6; ++i) {
        if (e[i] < '0' || e[i] > '9')
            return 0;
        size = size * 10 + (e[i] - '0');
    }
    // "000123" gives 123 + 15 = 138.
    return size + 15;
}

std::int64_t AudioStart(ScanBuffer& in)
{
    std::int64_t start = 0;
    for (int n = 0; n < kMaxLeadingTags; ++n) {
        unsigned char header[ID3v2HeaderSize];
        in.Reserve(start, ID3v2HeaderSize);
        if (!in.Bytes(start, ID3v2HeaderSize, header))
            break;
        const std::int64_t length = ID3v2TagLength(header);
        // A tag reaching the end of the file is not skipped, so start stays after the last
        // accepted one.
        if (length == 0 || start + length >= in.End())
            break;
        start += length;
    }
    return start;
}

std::int64_t AudioEnd(ScanBuffer& in, std::int64_t audioFloor, bool id3v1)
{
    std::int64_t end = in.End();
    if (id3v1) {
        if (end - static_cast<std::int64_t>(id3v1::BlockSize) < audioFloor)
            return end;
        end -= static_cast<std::int64_t>(id3v1::BlockSize);
    }
    for (;;) {
        // Sized for the longest of the three footers; the shorter ones reuse its first bytes.
        unsigned char b[APEFooterSize];
        std::int64_t length = 0;
        if (in.Bytes(end - APEFooterSize, APEFooterSize, b))
            length = APEv2TagLength(b);
        if (length == 0 && in.Bytes(end - Lyrics3EndSize, Lyrics3EndSize, b))
            length = Lyrics3v2Length(b);
        if (length == 0 && in.Bytes(end - ID3v2HeaderSize, ID3v2HeaderSize, b))
            length = ID3v2FooterTagLength(b);
        // Every nonzero length here is at least 15, so end falls on each pass and the loop must
        // finish.
        if (length == 0 || end - length < audioFloor)
            return end;
        end -= length;
    }
}

} // namespace mpegaudio
