#include "mpegaudio/ID3v1.h"

#include "mpegaudio/MPEGAudio.h"

#include <algorithm>
#include <cstring>

namespace mpegaudio {

namespace {

constexpr std::size_t kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97;
constexpr std::size_t kTrack = 126, kGenre = 127;

std::string_view Field(const unsigned char* block, std::size_t offset, std::size_t size)
{
    return {reinterpret_cast<const char*>(block) + offset, size};
}

void Put(unsigned char* block, std::size_t offset, std::string_view text, std::size_t size)
{
    std::memcpy(block + offset, text.data(), std::min(text.size(), size));
}

// The last 128 bytes, when the file is longer than that and they are a tag.
bool ReadTrailingTag(platform::File& file, std::int64_t size, unsigned char* block)
{
    if (size <= static_cast<std::int64_t>(TagSize))
        return false;
    return file.ReadAt(block, TagSize, size - static_cast<std::int64_t>(TagSize)) == TagSize && IsTagBlock(block);
}

} // namespace

bool IsTagBlock(const unsigned char* block)
{
    return block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

std::string TrimTagText(std::string_view field)
{
    if (const auto z = field.find('\0'); z != std::string_view::npos)
        field = field.substr(0, z);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    return std::string(field);
}

void DecodeTagBlock(const unsigned char* block, TMPEGInfo& info)
{
    info.Header = TrimTagText(Field(block, 0, 3));
    info.Title = TrimTagText(Field(block, kTitle, 30));
    info.Artist = TrimTagText(Field(block, kArtist, 30));
    info.Album = TrimTagText(Field(block, kAlbum, 30));
    info.Year = Field(block, kYear, 4);
    info.Comment = TrimTagText(Field(block, kComment, 30));
    info.Track = block[kTrack];
    info.Genre = block[kGenre];
}

void EncodeTagBlock(const TMPEGInfo& info, unsigned char* block)
{
    std::memset(block, 0, TagSize);
    Put(block, 0, "TAG", 3);
    Put(block, kTitle, info.Title, 30);
    Put(block, kArtist, info.Artist, 30);
    Put(block, kAlbum, info.Album, 30);
    Put(block, kYear, info.Year, 4);
    Put(block, kComment, info.Comment, 30);
    block[kGenre] = info.Genre;
    block[kTrack] = info.Track;
}

void WriteTagBlock(platform::File& file, const unsigned char* block)
{
    const std::int64_t size = file.Size();
    unsigned char old[TagSize];
    const bool replace = ReadTrailingTag(file, size, old);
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
        throw;
    }
}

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
