/*
 * Lays ID3v1 fields out as one 128-byte block and converts their texts both ways. Encode takes
 * bytes already in the tag's character set, so UTF-8 goes through EncodeText first.
 */
#include "id3v1/Codec.h"

#include "platform/Charset.h"

#include <algorithm>
#include <cstring>

namespace id3v1 {

namespace {

void Put(TBlock& block, std::size_t offset, std::string_view bytes, std::size_t size)
{
    std::memcpy(block.data() + offset, bytes.data(), std::min(bytes.size(), size));
}

} // namespace

TBlock Encode(const TFields& fields)
{
    // Put does not pad, so these zeros are what fills the rest of a short field.
    TBlock block{};
    Put(block, MarkerOffset, "TAG", MarkerSize);
    Put(block, TitleOffset, fields.Title, TextSize);
    Put(block, ArtistOffset, fields.Artist, TextSize);
    Put(block, AlbumOffset, fields.Album, TextSize);
    Put(block, YearOffset, fields.Year, YearSize);
    // With a track the comment ends by byte 124 (97 + 28 = 125), so byte 125 stays zero.
    Put(block, CommentOffset, fields.Comment, CommentLimit(fields.Track));
    block[TrackOffset] = fields.Track;
    block[GenreOffset] = fields.Genre;
    return block;
}

std::string EncodeText(std::string_view utf8, std::size_t limit)
{
    return platform::Utf8ToTag(utf8, limit);
}

std::string EncodeText(std::string_view utf8, std::size_t limit, int charset)
{
    return platform::Utf8ToTag(utf8, charset, limit);
}

std::string DecodeText(std::string_view bytes)
{
    // Cut at the zero before trimming: blanks in front of it become trailing only then.
    std::string_view text = platform::UpToFirstZero(bytes);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return platform::TagToUtf8(text);
}

} // namespace id3v1
