// The tags around the audio of an MPEG file, found by their headers and
// footers alone (what they hold is never read): ID3v2 tags before the
// audio; an ID3v1 block, APEv2 tags, Lyrics3 v2 blocks and ID3v2.4 tags
// with a footer after it. The bytes between them are the audio.
#pragma once

#include "mpegaudio/ScanBuffer.h"

#include <cstddef>
#include <cstdint>

namespace mpegaudio {

// The whole length of the tag whose first or last bytes these are, or 0
// when they are not such a header or footer.
//
// ID3v2 header, 10 bytes: "ID3", major version 2 to 4, revision not 0xFF,
// flags, a 28-bit syncsafe size (four bytes below 0x80). Length 10 + size,
// plus 10 for a version 4 tag with a footer (flag 0x10).
constexpr std::size_t ID3v2HeaderSize = 10;
std::int64_t ID3v2TagLength(const unsigned char* header);
// ID3v2.4 footer, 10 bytes: "3DI", version 4, revision not 0xFF, flag 0x10
// set, syncsafe size. Length 20 + size.
std::int64_t ID3v2FooterTagLength(const unsigned char* footer);
// APEv2 footer, 32 bytes: "APETAGEX", then little-endian version (1000 or
// 2000), size, item count and flags, 8 reserved bytes. Length: the size
// (items and footer), plus 32 when flag bit 31 says a header precedes the
// items; never below 32.
constexpr std::size_t APEFooterSize = 32;
std::int64_t APEv2TagLength(const unsigned char* footer);
// Lyrics3 v2 end, 15 bytes: six decimal digits (the size of the block
// before them) and "LYRICS200". Length: that size + 15.
constexpr std::size_t Lyrics3EndSize = 15;
std::int64_t Lyrics3v2Length(const unsigned char* end);

// Where the audio begins: after the ID3v2 tags at the start of the file,
// up to 16 in a row, each of which must end before the end of the file.
std::int64_t AudioStart(ScanBuffer& in);

// Where the audio ends: before the trailing tags, found from the end inward
// (the ID3v1 block when `id3v1` says the reader took the last 128 bytes as
// one, then APEv2, Lyrics3 v2 and footed ID3v2.4 tags in any order, tried
// in that order at each step). A tag that would begin before `audioFloor`
// (the end of the first frame's header) is none, and the search stops there.
std::int64_t AudioEnd(ScanBuffer& in, std::int64_t audioFloor, bool id3v1);

} // namespace mpegaudio
