/*
 * Takes an ID3v2 tag apart into raw frames and builds one from finished frames, without looking
 * into what the frames hold. ReadRawTag checks the header, fixes where the tag ends, undoes
 * unsynchronisation where it covers the whole tag, and walks the frames through a TagReader.
 * Damage inside the tag ends the walk and keeps the frames found so far, while a failing read
 * passes its exception on. BuildTag is the counterpart: it joins header, frames and padding, and
 * can fill the space of an old tag exactly.
 */
#include "id3v2/TagLayout.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace id3v2 {

namespace {

constexpr std::uint8_t kUnsynchronised = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40; // 2.2: compressed
constexpr std::uint8_t kFooter = 0x10;         // 2.4 only
constexpr std::size_t kFirstRead = 64 * 1024;  // most tags are read in one go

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

// Reads bytes of the tag: the first part from one read, the rest on demand.
class TagReader {
public:
    // Keeps a reference to `readAt`, which must outlive the reader. The second resize cuts the
    // buffer to what was really read.
    TagReader(const ReadAtFn& readAt, std::int64_t end) : FReadAt(readAt)
    {
        FHead.resize(static_cast<std::size_t>(std::min<std::int64_t>(end, kFirstRead)));
        FHead.resize(FReadAt(FHead.data(), FHead.size(), 0));
    }
    std::string Get(std::int64_t offset, std::size_t count) const
    {
        // A range that runs past the first part is read again as a whole from the source, not
        // pieced together. The result is shorter than `count` when the source ends, so callers
        // check its size.
        if (offset + static_cast<std::int64_t>(count) <= static_cast<std::int64_t>(FHead.size()))
            return FHead.substr(static_cast<std::size_t>(offset), count);
        std::string s(count, '\0');
        s.resize(FReadAt(s.data(), count, offset));
        return s;
    }

private:
    const ReadAtFn& FReadAt;
    std::string FHead;
};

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

TRawTag ReadRawTag(const ReadAtFn& readAt, std::int64_t fileSize,
                   const std::function<bool(std::string_view id)>& wanted)
{
    TRawTag tag;
    unsigned char h[HeaderSize];
    if (fileSize < static_cast<std::int64_t>(HeaderSize) || readAt(h, HeaderSize, 0) != HeaderSize)
        return tag;
    // A set top bit in a size byte cannot occur in a valid header, so such bytes are taken as no
    // tag at all, just like an unknown version.
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF
        || (h[6] | h[7] | h[8] | h[9]) & 0x80)
        return tag;
    tag.Version = h[3];
    tag.Flags = h[5];
    // The size in the header counts neither the header nor the 10-byte footer of 2.4. Both ends
    // are cut to the file size, so a header that claims too much cannot lead past the file.
    const std::int64_t bodyEnd = std::min<std::int64_t>(fileSize, HeaderSize + DecodeSynchsafe(h + 6));
    tag.End = std::min<std::int64_t>(fileSize, bodyEnd + ((tag.Version == 4 && (tag.Flags & kFooter)) ? 10 : 0));
    // The frames cannot be walked here, but End is already set, so the tag can still be skipped or
    // copied whole.
    if (tag.Version == 2 && (tag.Flags & kExtendedHeader)) {
        tag.Readable = false;
        return tag;
    }

    // A 2.2 or 2.3 tag marked unsynchronised is undone as a whole; in 2.4
    // every frame carries its own flag and is kept as stored.
    std::string resynchronised;
    ReadAtFn fromMemory;
    const ReadAtFn* source = &readAt;
    std::int64_t end = bodyEnd;
    if (tag.Version < 4 && (tag.Flags & kUnsynchronised)) {
        std::string body(static_cast<std::size_t>(bodyEnd), '\0');
        body.resize(readAt(body.data(), body.size(), 0));
        // The header is put back in front unchanged, so offsets count from the start of the tag in
        // memory just as they do in the file. Only `end` shrinks, by the bytes taken out.
        resynchronised = body.substr(0, HeaderSize) + Resynchronise(std::string_view(body).substr(HeaderSize));
        end = static_cast<std::int64_t>(resynchronised.size());
        fromMemory = [&resynchronised](void* buffer, std::size_t count, std::int64_t offset) -> std::size_t {
            if (offset >= static_cast<std::int64_t>(resynchronised.size()))
                return 0;
            const std::size_t n = std::min(count, resynchronised.size() - static_cast<std::size_t>(offset));
            std::memcpy(buffer, resynchronised.data() + offset, n);
            return n;
        };
        source = &fromMemory;
    }
    const TagReader reader(*source, end);

    std::int64_t pos = HeaderSize;
    if (tag.Version >= 3 && (tag.Flags & kExtendedHeader)) {
        const std::string e = reader.Get(pos, 4);
        if (e.size() < 4)
            return tag;
        const auto* p = reinterpret_cast<const unsigned char*>(e.data());
        // The 2.3 size leaves out its own 4 bytes, the 2.4 size includes them: a stored 6 moves
        // from 10 to 20 in 2.3 and to 16 in 2.4.
        pos += tag.Version == 3 ? 4 + static_cast<std::int64_t>(BigEndian(p, 4)) : DecodeSynchsafe(p);
    }

    const std::size_t fhs = FrameHeaderSize(tag.Version);
    const std::size_t idSize = tag.Version == 2 ? 3 : 4;
    while (pos + static_cast<std::int64_t>(fhs) <= end) {
        const std::string header = reader.Get(pos, fhs);
        if (header.size() < fhs)
            break;
        const auto* p = reinterpret_cast<const unsigned char*>(header.data());
        if (!std::all_of(p, p + idSize, IsFrameIdChar))
            break; // padding (zero bytes) or garbage
        const std::uint32_t size = tag.Version == 2 ? BigEndian(p + 3, 3)
            : tag.Version == 3                     ? BigEndian(p + 4, 4)
                                                   : DecodeSynchsafe(p + 4);
        // A frame that claims more than is left is not recorded, and the walk ends, since the
        // start of the next one cannot be known.
        if (pos + static_cast<std::int64_t>(fhs) + size > end)
            break;
        TRawFrame frame;
        frame.Id = header.substr(0, idSize);
        // The Id is recorded for unwanted frames too; only loading their bytes is saved. Loaded
        // bytes begin with the frame header.
        if (wanted(frame.Id))
            frame.Bytes = reader.Get(pos, fhs + size);
        tag.Frames.push_back(std::move(frame));
        pos += static_cast<std::int64_t>(fhs) + size;
    }
    return tag;
}

std::string BuildTag(int version, const std::vector<std::string>& frames, std::int64_t size,
                     std::size_t extraPadding)
{
    std::size_t used = HeaderSize;
    for (const auto& f : frames)
        used += f.size();
    // The old size is kept when the frames fit, otherwise the tag grows with room to spare. Frames
    // of 100 bytes use 110: with `size` 2048 the tag is 2048 bytes, with `size` 50 it is 110 plus
    // `extraPadding`.
    const std::size_t total = static_cast<std::int64_t>(used) <= size ? static_cast<std::size_t>(size) : used + extraPadding;
    // The header's size field holds 28 bits, so 2^28 - 1 is the largest value it can store.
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
    // Fills the rest with zero bytes, which ReadRawTag takes as the end of the frames.
    tag.resize(total, '\0');
    return tag;
}

} // namespace id3v2
