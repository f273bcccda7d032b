#include "id3v2/TagLayout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace id3v2 {

namespace {

constexpr std::uint8_t kUnsynchronised = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40; // 2.2: compressed
constexpr std::uint8_t kFooter = 0x10;         // 2.4 only
constexpr std::size_t kWindow = 1 << 20;       // the walk reads the tag in pieces of at most this size
constexpr std::int64_t kPage = 4096;           // pieces end on a page of the file
constexpr std::size_t kHead = 16;              // payload bytes shown to the chooser

// The characters a frame identifier may hold. Padding is zero bytes, so this test is also what
// ends the frame walk.
bool IsFrameIdChar(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Takes at most 4 bytes, as the result has 32 bits: 00 01 02 gives 258.
std::uint32_t BigEndian(const unsigned char* p, std::size_t n)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The bytes of the tag's image: all of it in memory (when kept, or when
// unsynchronisation had to be undone), otherwise a window moved along the
// file as the walk goes. A window reads up to the end of the page the bytes
// asked for end in; each further window right after the last one reads
// twice as much (up to kWindow), and a window after a jump (over a frame
// that was skipped, a picture) starts small again: the walk reads the pages
// its frame headers lie in, not a skipped frame's bytes, and a tag that fits
// in the caller's first read is read from there.
class TagReader {
public:
    TagReader(const ReadAtFn& readAt, std::int64_t end) : FReadAt(readAt), FEnd(end) {}
    void TakeWhole(std::string image)
    {
        FWindow = std::move(image);
        FStart = 0;
        FWhole = true;
        FEnd = static_cast<std::int64_t>(FWindow.size());
    }
    std::int64_t End() const { return FEnd; }
    // Up to `count` bytes at `offset` (fewer at the end of the tag).
    std::string_view Get(std::int64_t offset, std::size_t count)
    {
        if (offset >= FEnd)
            return {};
        count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), FEnd - offset));
        if (offset < FStart || offset + static_cast<std::int64_t>(count) > FStart + static_cast<std::int64_t>(FWindow.size())) {
            if (FWhole)
                return {};
            const bool onward = !FWindow.empty() && offset >= FStart
                && offset <= FStart + static_cast<std::int64_t>(FWindow.size());
            FAhead = onward ? std::min(kWindow, std::max(static_cast<std::size_t>(kPage), 2 * FWindow.size())) : 0;
            // No larger than what is left of the tag: a small tag is not
            // given (and zero-filled) a whole window.
            const std::int64_t want = offset + static_cast<std::int64_t>(std::max(count, FAhead));
            const std::int64_t until = std::min(FEnd, (want + kPage - 1) / kPage * kPage);
            FWindow.resize(static_cast<std::size_t>(until - offset));
            FWindow.resize(FReadAt(FWindow.data(), FWindow.size(), offset));
            FStart = offset;
            if (FWindow.size() < count)
                count = FWindow.size();
        }
        return std::string_view(FWindow).substr(static_cast<std::size_t>(offset - FStart), count);
    }
    std::string Release() { return std::move(FWindow); }

private:
    const ReadAtFn& FReadAt;
    std::int64_t FEnd;
    std::string FWindow;
    std::int64_t FStart = 0;
    std::size_t FAhead = 0; // what the next window reads beyond the bytes asked for
    bool FWhole = false;
};

struct FrameShape {
    std::size_t HeaderBytes, IdBytes;
};

bool ValidId(std::string_view header, std::size_t idBytes)
{
    return header.size() >= idBytes && std::all_of(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(idBytes),
                                                    [](char c) { return IsFrameIdChar(static_cast<unsigned char>(c)); });
}

// Whether a frame may end at `next`: the end of the tag, padding, too few
// bytes for another frame, or the header of a frame with a valid ID.
bool GoodBoundary(TagReader& reader, std::int64_t next, const FrameShape& shape)
{
    if (next == reader.End())
        return true;
    if (next > reader.End())
        return false;
    const std::string_view h = reader.Get(next, shape.HeaderBytes);
    return h.empty() || h[0] == '\0' || h.size() < shape.HeaderBytes || ValidId(h, shape.IdBytes);
}

} // namespace

// 2.2 has a 3-byte identifier and a 3-byte size; later versions have 4 bytes of each and 2 bytes
// of flags.
std::size_t FrameHeaderSize(int version) { return version == 2 ? 6 : 10; }

// Seven bits count in each byte, the top bit is ignored: 00 00 02 01 is 2 * 128 + 1 = 257.
std::uint32_t DecodeSynchsafe(const unsigned char* p)
{
    return (std::uint32_t(p[0] & 0x7F) << 21) | (std::uint32_t(p[1] & 0x7F) << 14) | (std::uint32_t(p[2] & 0x7F) << 7)
        | std::uint32_t(p[3] & 0x7F);
}

// Holds values below 2^28; higher bits would be dropped silently, which is why BuildTag checks the
// size first.
void EncodeSynchsafe(std::uint32_t value, unsigned char* p)
{
    p[0] = (value >> 21) & 0x7F;
    p[1] = (value >> 14) & 0x7F;
    p[2] = (value >> 7) & 0x7F;
    p[3] = value & 0x7F;
}

// Drops one zero byte after each FF: FF 00 E0 becomes FF E0, and FF 00 00 becomes FF 00. An FF at
// the very end stays as it is.
std::string Resynchronise(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

TRawTag ReadRawTag(const ReadAtFn& readAt, std::int64_t fileSize, const FrameUseFn& use, TReadOptions options)
{
    TRawTag tag;
    unsigned char h[HeaderSize];
    if (fileSize < static_cast<std::int64_t>(HeaderSize) || readAt(h, HeaderSize, 0) != HeaderSize)
        return tag;
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF
        || (h[6] | h[7] | h[8] | h[9]) & 0x80)
        return tag;
    tag.Version = h[3];
    tag.Flags = h[5];
    const std::int64_t claimedBody = HeaderSize + static_cast<std::int64_t>(DecodeSynchsafe(h + 6));
    std::int64_t claimed = claimedBody;
    // A footer counts only where it is: a flag without one would take audio bytes.
    if (tag.Version == 4 && (tag.Flags & kFooter) && claimedBody + 10 <= fileSize) {
        char footer[3] = {};
        if (readAt(footer, 3, claimedBody) == 3 && std::memcmp(footer, "3DI", 3) == 0)
            claimed += 10;
    }
    tag.Claimed = claimed;
    if (claimed > fileSize)
        tag.Damage = "its ID3v2 tag claims " + std::to_string(claimed) + " bytes, the file has " + std::to_string(fileSize);
    const std::int64_t bodyEnd = std::min(fileSize, claimedBody);
    tag.End = std::min(fileSize, claimed);
    if (tag.Version == 2 && (tag.Flags & kExtendedHeader)) {
        tag.Readable = false;
        return tag;
    }

    // A 2.2 or 2.3 tag marked unsynchronised is undone as a whole; in 2.4
    // every frame carries its own flag and is kept as stored.
    TagReader reader(readAt, bodyEnd);
    if (options.KeepImage || (tag.Version < 4 && (tag.Flags & kUnsynchronised))) {
        std::string body(static_cast<std::size_t>(bodyEnd), '\0');
        body.resize(readAt(body.data(), body.size(), 0));
        if (tag.Version < 4 && (tag.Flags & kUnsynchronised))
            body = body.substr(0, HeaderSize) + Resynchronise(std::string_view(body).substr(HeaderSize));
        reader.TakeWhole(std::move(body));
    }
    const std::int64_t end = reader.End();
    const FrameShape shape{FrameHeaderSize(tag.Version), tag.Version == 2 ? std::size_t(3) : std::size_t(4)};

    // Where the frames begin: after the extended header as its size says;
    // else (2.3) as a size that counts itself says; else right after the
    // header, when the flag was set for a header that is not there.
    std::int64_t pos = HeaderSize;
    if (tag.Version >= 3 && (tag.Flags & kExtendedHeader)) {
        const std::string e(reader.Get(pos, 4)); // a copy: the reader's window moves
        std::vector<std::int64_t> starts;
        if (e.size() == 4 && !ValidId(e, 4)) {
            const auto* p = reinterpret_cast<const unsigned char*>(e.data());
            if (tag.Version == 3) {
                starts.push_back(pos + 4 + static_cast<std::int64_t>(BigEndian(p, 4)));
                starts.push_back(pos + static_cast<std::int64_t>(BigEndian(p, 4)));
            } else {
                starts.push_back(pos + static_cast<std::int64_t>(DecodeSynchsafe(p)));
                starts.push_back(pos + 4 + static_cast<std::int64_t>(DecodeSynchsafe(p)));
            }
        }
        starts.push_back(pos);
        // A frame where the frames begin is the best sign; padding only the next best.
        auto good = std::find_if(starts.begin(), starts.end(), [&](std::int64_t s) {
            return s >= pos && s < end && ValidId(std::string(reader.Get(s, shape.IdBytes)), shape.IdBytes);
        });
        if (good == starts.end())
            good = std::find_if(starts.begin(), starts.end(), [&](std::int64_t s) {
                return s >= pos && GoodBoundary(reader, s, shape);
            });
        pos = good != starts.end() ? *good : starts.front();
    }
    tag.FramesBegin = pos;

    while (pos < end) {
        // The header and the first bytes of the payload, copied: the window
        // moves (to where the frame ends, to load it).
        const std::string lead(reader.Get(pos, shape.HeaderBytes + kHead));
        const std::string_view header = std::string_view(lead).substr(0, shape.HeaderBytes);
        if (header.empty() || header[0] == '\0' || header.size() < shape.HeaderBytes)
            break; // padding, or too few bytes for a frame: the frames end here
        const auto* p = reinterpret_cast<const unsigned char*>(header.data());
        const bool validId = ValidId(header, shape.IdBytes);
        std::int64_t size = tag.Version == 2 ? BigEndian(p + 3, 3)
            : tag.Version == 3                ? BigEndian(p + 4, 4)
                                              : DecodeSynchsafe(p + 4);
        auto endsWell = [&](std::int64_t s) { return GoodBoundary(reader, pos + static_cast<std::int64_t>(shape.HeaderBytes) + s, shape); };
        if (tag.Version == 4 && size > 127 && !endsWell(size)) {
            const std::int64_t plain = BigEndian(p + 4, 4);
            if (endsWell(plain))
                size = plain;
        }
        const std::int64_t next = pos + static_cast<std::int64_t>(shape.HeaderBytes) + size;
        if (!validId && (next > end || !endsWell(size))) {
            if (tag.Damage.empty())
                tag.Damage = "its ID3v2 tag holds bytes at " + std::to_string(pos) + " that are no frame";
            break;
        }
        if (next > end) {
            if (tag.Damage.empty())
                tag.Damage = "a frame at byte " + std::to_string(pos) + " of its ID3v2 tag runs past the tag's end";
            break;
        }
        TRawFrame frame;
        frame.Id = header.substr(0, shape.IdBytes);
        const auto flags = static_cast<std::uint16_t>(tag.Version == 2 ? 0 : BigEndian(p + 8, 2));
        const TFrameUse u = use({tag.Version, frame.Id, flags,
                                 std::string_view(lead).substr(shape.HeaderBytes,
                                                               static_cast<std::size_t>(std::min<std::int64_t>(size, kHead)))});
        if (u != TFrameUse::Skip) {
            frame.Offset = pos;
            frame.Size = static_cast<std::uint32_t>(next - pos);
            if (u == TFrameUse::Load)
                frame.Bytes.assign(reader.Get(pos, frame.Size));
            tag.Frames.push_back(std::move(frame));
        }
        pos = next;
    }
    tag.FramesEnd = pos;
    if (options.KeepImage)
        tag.Image = reader.Release();
    return tag;
}

std::string BuildTag(int version, const std::vector<std::string_view>& frames, std::int64_t size,
                     std::size_t extraPadding)
{
    std::size_t used = HeaderSize;
    for (const auto& f : frames)
        used += f.size();
    const std::size_t total = static_cast<std::int64_t>(used) <= size ? static_cast<std::size_t>(size) : used + extraPadding;
    if (total - HeaderSize >= (std::size_t(1) << 28))
        throw std::length_error("the new ID3v2 tag would pass 256 MB, its largest size");
    std::string tag;
    tag.reserve(total);
    tag.append("ID3", 3);
    tag += static_cast<char>(version);
    tag += '\0'; // revision
    tag += '\0'; // flags
    unsigned char s[4];
    EncodeSynchsafe(static_cast<std::uint32_t>(total - HeaderSize), s);
    tag.append(reinterpret_cast<const char*>(s), 4);
    for (const auto& f : frames)
        tag += f;
    tag.resize(total, '\0');
    return tag;
}

} // namespace id3v2
