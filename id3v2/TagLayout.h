// The container of an ID3v2 tag at the start of a file: the 10-byte header
// ("ID3", major version, revision, flags, a synchsafe size), an optional
// extended header, the frames, padding and, in 2.4, an optional footer.
// Frames are kept as the bytes they are stored as (frame header included),
// so a frame nobody changes is written back exactly as it was read.
//
// The walk over the frames reads the pages their headers lie in, in pieces
// that grow while it goes on (up to 1 MiB) and start small again after a
// frame it steps over, and keeps nothing of the frames it is told to skip:
// a skipped picture is not read, and a tag of a million frames costs the
// time of reading it and the memory of the frames asked for. It follows
// what other readers accept:
// - a 2.4 frame size that is not synchsafe (as iTunes wrote them) is taken
//   as a plain number when the synchsafe reading would not end at a frame;
// - a frame whose ID is not valid but whose size ends at a frame is kept as
//   it is (its bytes, never parsed);
// - an extended header whose size counts itself, or a flag for one that is
//   not there, is found out by where the frames begin.
// A walk that cannot reach the end of the frames says why in Damage.
//
// Plain C++; what the frames mean is FrameCodec's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace id3v2 {

constexpr std::size_t HeaderSize = 10;

struct TRawFrame {
    std::string Id;            // "TIT2" (2.3, 2.4) or "TT2" (2.2); as stored, even when not a valid ID
    std::int64_t Offset = 0;   // of its header in the tag's image (see TRawTag::Image)
    std::uint32_t Size = 0;    // header and payload
    std::string Bytes;         // the whole frame as stored: empty unless loaded
};

struct TRawTag {
    int Version = 0;          // 2, 3 or 4; 0 when the file has no tag
    std::uint8_t Flags = 0;   // the header's flag byte
    std::int64_t End = 0;     // bytes the tag takes at the start of the file
    std::int64_t Claimed = 0; // bytes its header claims (more than End when the file is shorter)
    bool Readable = true;     // false for a 2.2 tag marked compressed
    // Why the tag cannot be read whole, empty when it can: it claims more
    // than the file holds, or its frames cannot be followed to their end.
    std::string Damage;
    std::int64_t FramesBegin = 0, FramesEnd = 0; // the frames in the image
    // The frames listed or loaded, in their order (see TFrameUse).
    std::vector<TRawFrame> Frames;
    // With TReadOptions::KeepImage: the tag as read (header and body, a 2.2
    // or 2.3 tag's unsynchronisation undone). Offsets point into it.
    std::string Image;
};

// What the walk keeps of a frame.
enum class TFrameUse { Skip, List, Load };

// Frame header size of a version: 6 in 2.2, 10 in 2.3 and 2.4.
std::size_t FrameHeaderSize(int version);

// 28-bit synchsafe integers (four bytes of seven bits each).
std::uint32_t DecodeSynchsafe(const unsigned char* p);
void EncodeSynchsafe(std::uint32_t value, unsigned char* p);

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::string Resynchronise(std::string_view bytes);

// Reads the tag at the start of a file through `readAt(buffer, count,
// offset)` (returns the bytes read). `use(frame)` says what to keep of each
// frame (TFrameHead); skipped frames
// cost no read of their own. The walk stops at padding (a zero byte where a
// frame would begin) and at the end of the tag; anything else that ends it
// is Damage.
using ReadAtFn = std::function<std::size_t(void*, std::size_t, std::int64_t)>;
struct TFrameHead {
    int Version;
    std::string_view Id;
    std::uint16_t Flags;   // its two flag bytes, 0 in 2.2
    std::string_view Head; // up to the first 16 bytes of its payload
};
using FrameUseFn = std::function<TFrameUse(const TFrameHead& frame)>;
struct TReadOptions {
    bool KeepImage = false;
};
TRawTag ReadRawTag(const ReadAtFn& readAt, std::int64_t fileSize, const FrameUseFn& use, TReadOptions options = {});

// A tag of the given version (3 or 4) holding the frames in this order,
// followed by zero padding up to `size` bytes in all (header included) when
// they fit in it, otherwise by `extraPadding` bytes of it. The header has no
// flags: no extended header, no unsynchronisation, no footer. Raises
// std::length_error past the 256 MB a tag's size can say.
std::string BuildTag(int version, const std::vector<std::string_view>& frames, std::int64_t size,
                     std::size_t extraPadding);

} // namespace id3v2
