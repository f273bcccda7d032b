// The container of an ID3v2 tag at the start of a file: the 10-byte header
// ("ID3", major version, revision, flags, a synchsafe size), an optional
// extended header, the frames, padding and, in 2.4, an optional footer.
// Frames are kept as the bytes they are stored as (frame header included),
// so a frame nobody changes is written back exactly as it was read.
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
    std::string Id;     // "TIT2" (2.3, 2.4) or "TT2" (2.2)
    std::string Bytes;  // the whole frame as stored: header and payload;
                        // empty when the reader was told to skip it
};

struct TRawTag {
    int Version = 0;          // 2, 3 or 4; 0 when the file has no tag
    std::uint8_t Flags = 0;   // the header's flag byte
    std::int64_t End = 0;     // bytes the tag takes at the start of the file
    bool Readable = true;     // false for a 2.2 tag marked compressed
    std::vector<TRawFrame> Frames;
};

// Frame header size of a version: 6 in 2.2, 10 in 2.3 and 2.4.
std::size_t FrameHeaderSize(int version);

// 28-bit synchsafe integers (four bytes of seven bits each).
std::uint32_t DecodeSynchsafe(const unsigned char* p);
void EncodeSynchsafe(std::uint32_t value, unsigned char* p);

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::string Resynchronise(std::string_view bytes);

// Reads the tag at the start of a file through `readAt(buffer, count,
// offset)` (returns the bytes read). `wanted(id)` says which frames to read;
// the others are listed with empty Bytes and cost no read. The walk stops at
// padding, at an invalid frame ID and at a frame that runs past the tag.
using ReadAtFn = std::function<std::size_t(void*, std::size_t, std::int64_t)>;
TRawTag ReadRawTag(const ReadAtFn& readAt, std::int64_t fileSize,
                   const std::function<bool(std::string_view id)>& wanted);

// A tag of the given version (3 or 4) holding the frames in this order,
// followed by zero padding up to `size` bytes in all (header included) when
// they fit in it, otherwise by `extraPadding` bytes of it. The header has no
// flags: no extended header, no unsynchronisation, no footer. Raises
// std::length_error past the 256 MB a tag's size can say.
std::string BuildTag(int version, const std::vector<std::string>& frames, std::int64_t size,
                     std::size_t extraPadding);

} // namespace id3v2
