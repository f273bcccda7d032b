/*
 * Converts between the ID3v1 block and TMPEGInfo in memory, and puts that block at the end of an
 * open file or takes it off. Writing and removing both ask ReadTrailingTag whether the file
 * already ends in a tag, so an existing block is overwritten instead of gaining a second one
 * behind it.
 */
#include "mpegaudio/ID3v1.h"

#include "mpegaudio/MPEGAudio.h"

#include <algorithm>
#include <cstring>

namespace mpegaudio {

namespace {

using namespace platform::id3v1;

// Cuts longer text and adds no terminator; after shorter text the block keeps what it held, so
// EncodeTagBlock zeroes it first.
void Put(unsigned char* block, std::size_t offset, std::string_view text, std::size_t size)
{
    std::memcpy(block + offset, text.data(), std::min(text.size(), size));
}

// The last 128 bytes, when the file is longer than that and they are a tag.
bool ReadTrailingTag(platform::File& file, std::int64_t size, unsigned char* block)
{
    if (size <= static_cast<std::int64_t>(TagSize))
        return false;
    // A short read counts as no tag.
    return file.ReadAt(block, TagSize, size - static_cast<std::int64_t>(TagSize)) == TagSize && IsTagBlock(block);
}

} // namespace

bool IsTagBlock(const unsigned char* block)
{
    return HasMarker(block);
}

std::string TrimTagText(std::string_view field)
{
    // The cut at the first zero comes before the blanks are trimmed: "Abc", two blanks, a zero and
    // leftovers become "Abc". In the other order the two blanks would stay.
    if (const auto z = field.find('\0'); z != std::string_view::npos)
        field = field.substr(0, z);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    return std::string(field);
}

void DecodeTagBlock(const unsigned char* block, TMPEGInfo& info)
{
    info.Header = TrimTagText(RawField(block, MarkerOffset, MarkerSize));
    info.Title = TrimTagText(RawField(block, TitleOffset, TextSize));
    info.Artist = TrimTagText(RawField(block, ArtistOffset, TextSize));
    info.Album = TrimTagText(RawField(block, AlbumOffset, TextSize));
    // Unlike the other texts, the year is passed on untrimmed.
    info.Year = RawField(block, YearOffset, YearSize);
    info.Comment = TrimTagText(RawField(block, CommentOffset, CommentSize));
    info.Track = block[TrackOffset];
    info.Genre = block[GenreOffset];
}

void EncodeTagBlock(const TMPEGInfo& info, unsigned char* block)
{
    std::memset(block, 0, TagSize);
    Put(block, MarkerOffset, "TAG", MarkerSize);
    Put(block, TitleOffset, info.Title, TextSize);
    Put(block, ArtistOffset, info.Artist, TextSize);
    Put(block, AlbumOffset, info.Album, TextSize);
    Put(block, YearOffset, info.Year, YearSize);
    Put(block, CommentOffset, info.Comment, CommentSize);
    block[GenreOffset] = info.Genre;
    // Stored after the comment because it shares the comment field's last byte. Decoding a full
    // 30-byte comment puts that byte in Track too, so encoding it again restores the same byte.
    block[TrackOffset] = info.Track;
}

void WriteTagBlock(platform::File& file, const unsigned char* block)
{
    const std::int64_t size = file.Size();
    unsigned char old[TagSize];
    const bool replace = ReadTrailingTag(file, size, old);
    // With 1000 bytes and a tag, the block goes to 872 and the size stays; without one it goes to
    // 1000 and the file grows to 1128.
    const std::int64_t at = replace ? size - static_cast<std::int64_t>(TagSize) : size;
    try {
        file.WriteAt(block, TagSize, at);
    } catch (...) {
        try {
            if (replace)
                file.WriteAt(old, TagSize, at);
            else
                file.Truncate(size);
        } catch (...) {
            // The old block could not be put back: cut what is left of it,
            // so the file ends with its audio.
            try {
                file.Truncate(at);
            } catch (...) {
            }
        }
        // Rethrows the write error; failures during the rollback are swallowed above and never
        // replace it.
        throw;
    }
}

// Takes off one block per call; false means the file was left unchanged.
bool RemoveTagBlock(platform::File& file)
{
    const std::int64_t size = file.Size();
    unsigned char block[TagSize];
    if (!ReadTrailingTag(file, size, block))
        return false;
    file.Truncate(size - static_cast<std::int64_t>(TagSize));
    return true;
}

} // namespace mpegaudio
