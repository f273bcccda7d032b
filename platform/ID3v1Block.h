// The ID3v1 block: the last 128 bytes of an audio file, beginning with "TAG".
// Its layout, and the raw bytes of a field; each reader of the block trims
// the texts by its own rule.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::id3v1 {

constexpr std::size_t BlockSize = 128;

// Offset and size of each field. The comment's last byte (126) doubles as
// the track number.
constexpr std::size_t MarkerOffset = 0, MarkerSize = 3;
constexpr std::size_t TitleOffset = 3, ArtistOffset = 33, AlbumOffset = 63, TextSize = 30;
constexpr std::size_t YearOffset = 93, YearSize = 4;
constexpr std::size_t CommentOffset = 97, CommentSize = 30;
constexpr std::size_t TrackOffset = 126, GenreOffset = 127;

// All `size` bytes of the field at `offset`, zero bytes and blanks included.
inline std::string_view RawField(const unsigned char* block, std::size_t offset, std::size_t size)
{
    return {reinterpret_cast<const char*>(block) + offset, size};
}

// True when the block begins with "TAG".
inline bool HasMarker(const unsigned char* block)
{
    return RawField(block, MarkerOffset, MarkerSize) == "TAG";
}

using TBlock = std::array<unsigned char, BlockSize>;

// The block at the end of the file at `path`: none when the file cannot be
// opened or read, is not longer than a block, or its last 128 bytes do not
// begin with "TAG".
std::optional<TBlock> ReadBlockAtEnd(const std::string& path);

} // namespace platform::id3v1
