/*
 * Converts between a 128-byte ID3v1 block in memory and the tag fields of a TMPEGInfo, without
 * touching a file. Decoding does not check the marker, so IsTagBlock has to come first.
 */
#include "mpegaudio/ID3v1.h"

#include "id3v1/Codec.h"

#include <cstring>

namespace mpegaudio {

using namespace id3v1;

bool IsTagBlock(const unsigned char* block)
{
    return HasMarker(block);
}

std::string TrimTagText(std::string_view field)
{
    // Cutting comes before trimming: "Hi  ", a zero byte and "x" give "Hi", while the reverse
    // order would keep both blanks.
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
    info.Year = RawField(block, YearOffset, YearSize);
    info.Comment = TrimTagText(RawField(block, CommentOffset, CommentSize));
    // Also the comment's last byte: a full 30-byte comment ending in "e" gives Track 101.
    info.Track = block[TrackOffset];
    info.Genre = block[GenreOffset];
}

void EncodeTagBlock(const TMPEGInfo& info, unsigned char* block)
{
    // For that comment Encode gets track 0, as 101 would cost it bytes 29 and 30.
    const bool wholeComment = info.Comment.size() == CommentSize &&
                              static_cast<unsigned char>(info.Comment[CommentSize - 1]) == info.Track;
    const TBlock built = Encode({info.Title.str(), info.Artist.str(), info.Album.str(), info.Year.str(),
                                 info.Comment.str(), wholeComment ? std::uint8_t(0) : info.Track, info.Genre});
    std::memcpy(block, built.data(), BlockSize);
    block[TrackOffset] = info.Track; // over the 30th comment byte
}

} // namespace mpegaudio
