/*
 * Vets one frame at a time and rewrites it where needed before a tag parser sees it. ParsableFrame
 * first measures chapter nesting, then reads the format flags, and only a compressed frame goes on
 * to be inflated and rebuilt under a new plain header. The caller passes the same TParseBudget for
 * every frame of a tag, since the inflated total and the first damage text build up in it.
 * CommentDescriptionEmpty stands apart: it judges a comment frame from its first bytes and shares
 * only the flag decoding.
 */
#include "id3v2/FrameGuard.h"

#include "id3v2/TagLayout.h"

#include <zlib.h>

#include <algorithm>

namespace id3v2 {

namespace {

// Format flags (the second flag byte) of 2.3 and 2.4.
struct FormatFlags {
    bool Compressed, Encrypted, Unsynchronised;
    std::size_t Extra; // bytes between the header and the data
};

// The two versions give the same bits different meanings, and each flag may add bytes ahead of the
// data. In 2.3, 0xA0 means compressed with 4 + 1 = 5 extra bytes; in 2.4, 0x09 means compressed
// with 4.
FormatFlags FlagsOf(int version, std::uint8_t f)
{
    if (version == 3)
        return {(f & 0x80) != 0, (f & 0x40) != 0, false,
                std::size_t((f & 0x80) ? 4 : 0) + ((f & 0x40) ? 1 : 0) + ((f & 0x20) ? 1 : 0)};
    return {(f & 0x08) != 0, (f & 0x04) != 0, (f & 0x02) != 0,
            std::size_t((f & 0x40) ? 1 : 0) + ((f & 0x04) ? 1 : 0) + ((f & 0x01) ? 4 : 0)};
}

// Version 4 sizes carry 7 bits per byte, version 3 sizes 8: the bytes 00 00 02 01 are 257 in the
// first and 513 in the second.
std::uint32_t Size(int version, const unsigned char* p)
{
    return version == 4 ? DecodeSynchsafe(p) : (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]);
}

enum class TInflated { Whole, Broken, TooLarge };

// Inflates into `out`, at most `limit` bytes.
TInflated Inflate(std::string_view data, std::size_t limit, std::string& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return TInflated::Broken;
    out.clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int r = Z_OK;
    while (r == Z_OK) {
        if (out.size() == limit + 1)
            break;
        const std::size_t before = out.size();
        // The buffer doubles from 64 KiB but stops at one byte over the limit. That extra byte
        // tells output of exactly `limit` bytes, which is accepted, from output that goes past it.
        out.resize(std::min(limit + 1, std::max<std::size_t>(before * 2, 64 * 1024)));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = static_cast<uInt>(out.size() - before);
        r = inflate(&z, Z_NO_FLUSH);
        // Trims the unused tail, so the size is again the count of bytes produced, which the next
        // round and the limit test rely on.
        out.resize(out.size() - z.avail_out);
        if (r == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // Tested before the stream's end, because a stream may finish on the very byte that passes the
    // limit.
    if (out.size() > limit)
        return TInflated::TooLarge;
    return r == Z_STREAM_END ? TInflated::Whole : TInflated::Broken;
}

// How deep chapter frames nest inside this CHAP or CTOC payload (0 when it
// holds none), counted up to `limit` + 1.
int ChapterDepth(std::string_view payload, bool toc, int version, int limit)
{
    std::size_t p = payload.find('\0');
    if (p == std::string_view::npos)
        return 0;
    ++p;
    if (toc) {
        if (p + 2 > payload.size())
            return 0;
        // The byte at p holds flags and is skipped; the next one counts the null-terminated child
        // IDs that precede the embedded frames.
        int entries = static_cast<unsigned char>(payload[p + 1]);
        p += 2;
        while (entries-- > 0 && p < payload.size()) {
            const std::size_t end = payload.find('\0', p);
            if (end == std::string_view::npos)
                return 0;
            p = end + 1;
        }
    } else {
        p += 16; // start and end times and offsets
    }
    int deepest = 0;
    // A zero byte where an ID should start is padding and ends the scan. The bound also keeps the
    // subtraction below from wrapping.
    while (p + 10 <= payload.size() && payload[p] != '\0') {
        const auto* h = reinterpret_cast<const unsigned char*>(payload.data() + p);
        const std::size_t size = Size(version, h + 4);
        if (size > payload.size() - p - 10)
            break;
        const std::string_view id = payload.substr(p, 4);
        if (id == "CHAP" || id == "CTOC") {
            // Answers without descending, so the recursion never goes deeper than the first
            // caller's limit.
            if (limit == 0)
                return 1;
            deepest = std::max(deepest, 1 + ChapterDepth(payload.substr(p + 10, size), id == "CTOC", version, limit - 1));
            if (deepest > limit)
                return deepest;
        }
        p += 10 + size;
    }
    return deepest;
}

} // namespace

std::optional<std::string> ParsableFrame(const std::string& frame, int version, TParseBudget& budget)
{
    if (version == 2 || frame.size() < 10)
        return frame;
    const std::string_view id = std::string_view(frame).substr(0, 4);
    // The count leaves out the frame itself: 31 levels inside it pass, 32 are refused.
    if ((id == "CHAP" || id == "CTOC")
        && ChapterDepth(std::string_view(frame).substr(10), id == "CTOC", version, MaxChapterDepth) >= MaxChapterDepth) {
        if (budget.Damage.empty())
            budget.Damage = "its chapters nest deeper than " + std::to_string(MaxChapterDepth) + " levels";
        return std::nullopt;
    }
    const FormatFlags f = FlagsOf(version, static_cast<std::uint8_t>(frame[9]));
    if (f.Encrypted)
        return std::nullopt;
    if (!f.Compressed)
        return frame;
    if (frame.size() < 10 + f.Extra)
        return std::nullopt;
    std::string data = frame.substr(10 + f.Extra);
    // Unsynchronisation was applied over the compressed bytes, so it must be undone before
    // inflating.
    if (f.Unsynchronised)
        data = Resynchronise(data);
    // What the tag may still inflate: after 250 MiB, 6 MiB are left, and that smaller bound then
    // decides both the limit and the damage text.
    const std::size_t left = MaxTagInflated - std::min(budget.Inflated, MaxTagInflated);
    std::string inflated;
    switch (Inflate(data, std::min(MaxFrameInflated, left), inflated)) {
    case TInflated::Whole:
        break;
    case TInflated::Broken: // unreadable to every reader
        return std::nullopt;
    case TInflated::TooLarge:
        if (budget.Damage.empty())
            budget.Damage = left < MaxFrameInflated ? "its frames inflate past 256 MiB" : "a frame inflates past 16 MiB";
        return std::nullopt;
    }
    budget.Inflated += inflated.size();
    std::string plain = frame.substr(0, 4);
    unsigned char s[4];
    // At most 16 MiB, so it fits the 28 bits of a synchsafe size.
    const auto n = static_cast<std::uint32_t>(inflated.size());
    if (version == 4)
        EncodeSynchsafe(n, s);
    else
        s[0] = n >> 24, s[1] = n >> 16, s[2] = n >> 8, s[3] = n;
    plain.append(reinterpret_cast<const char*>(s), 4);
    plain += frame[8];
    // Cleared because the data is now plain and the extra bytes those flags announced are gone.
    plain += '\0';
    plain += inflated;
    return plain;
}

TEmptyDescription CommentDescriptionEmpty(int version, std::uint16_t flags, std::string_view head)
{
    if (version >= 3) {
        const FormatFlags f = FlagsOf(version, static_cast<std::uint8_t>(flags & 0xFF));
        if (f.Compressed || f.Encrypted || f.Unsynchronised || f.Extra > 0)
            return TEmptyDescription::Maybe; // the payload is not plain
    }
    if (head.size() < 5)
        return TEmptyDescription::Maybe;
    // Past the end this gives 0x100, which equals no byte value, so a short head never passes for
    // a terminator.
    const auto at = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100; };
    switch (at(0)) {
    case 0:
    case 3:
        return at(4) == 0 ? TEmptyDescription::Surely : TEmptyDescription::No;
    case 1:
    case 2:
        if (at(4) == 0 && at(5) == 0)
            return TEmptyDescription::Surely;
        // A byte order mark may precede the two-byte terminator: 01, a language, FF FE 00 00 is an
        // empty description.
        if (((at(4) == 0xFF && at(5) == 0xFE) || (at(4) == 0xFE && at(5) == 0xFF)) && at(6) == 0 && at(7) == 0)
            return TEmptyDescription::Surely;
        return head.size() < 8 ? TEmptyDescription::Maybe : TEmptyDescription::No;
    default:
        return TEmptyDescription::Maybe;
    }
}

} // namespace id3v2
