// The ID3v1 block: the last 128 bytes of an audio file, beginning with "TAG".
// Its layout, the raw bytes of a field, and reading, writing and removing the
// block at the end of a file. Each reader of the block trims the texts by its
// own rule (mpegaudio/ID3v1.h, mp3tag/MP3Tag.h); Codec.h builds blocks.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class File;
}

namespace id3v1 {

constexpr std::size_t BlockSize = 128;

// Offset and size of each field. The comment's last byte (126) doubles as
// the track number: in an ID3v1.1 block byte 125 is zero and byte 126 holds
// a track number that is not zero.
constexpr std::size_t MarkerOffset = 0, MarkerSize = 3;
constexpr std::size_t TitleOffset = 3, ArtistOffset = 33, AlbumOffset = 63, TextSize = 30;
constexpr std::size_t YearOffset = 93, YearSize = 4;
constexpr std::size_t CommentOffset = 97, CommentSize = 30;
constexpr std::size_t TrackOffset = 126, GenreOffset = 127;

// The genre byte of a block without a genre.
constexpr unsigned char NoGenre = 255;

using TBlock = std::array<unsigned char, BlockSize>;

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

// The track number of an ID3v1.1 block (byte 125 zero, byte 126 not), else 0.
inline unsigned char TrackOf(const TBlock& block)
{
    return block[TrackOffset - 1] == 0 ? block[TrackOffset] : 0;
}

// The block at the end of the file at `path`: none when the file cannot be
// opened or read, is not longer than a block, or its last 128 bytes do not
// begin with "TAG".
std::optional<TBlock> ReadBlockAtEnd(const std::string& path);

// Writes the block over the file's last 128 bytes when they are a block (the
// file is longer than 128 bytes), otherwise appends it. Nothing before those
// bytes is touched. When the write fails the file is put back as it was (or,
// when the old block cannot be restored, left without it) and the error is
// raised (platform::EInOutError).
void WriteBlockAtEnd(platform::File& file, const unsigned char* block);

// Cuts the last 128 bytes when the file is longer than 128 bytes and they
// are a block; returns whether it did.
bool RemoveBlockAtEnd(platform::File& file);

} // namespace id3v1
