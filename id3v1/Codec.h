// Building an ID3v1 block from its fields, and the fields' texts between
// UTF-8 and bytes of the ID3v1 character set (platform/Charset.h).
//
// ID3v1.1: whenever the track number is not 0 the comment keeps at most 28
// bytes, byte 125 is zero and byte 126 holds the track, so every reader
// finds it; with no track the comment keeps at most 29 bytes and byte 126
// is zero.
#pragma once

#include "id3v1/Block.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace id3v1 {

// A block's fields as bytes of the ID3v1 character set.
struct TFields {
    std::string Title, Artist, Album, Year, Comment;
    unsigned char Track = 0;
    unsigned char Genre = NoGenre;
};

// The most bytes a comment keeps beside this track number.
constexpr std::size_t CommentLimit(unsigned char track)
{
    return track != 0 ? CommentSize - 2 : CommentSize - 1;
}

// The block: "TAG"; each text's bytes, cut to its field (the comment to
// CommentLimit), the rest zero; the track at 126, the genre at 127.
TBlock Encode(const TFields& fields);

// A UTF-8 text as bytes of the character set in use (or `charset`), at most
// `limit` of them, cut before the first character that does not fit whole;
// '?' for a character the set cannot hold.
std::string EncodeText(std::string_view utf8, std::size_t limit);
std::string EncodeText(std::string_view utf8, std::size_t limit, int charset);

// Field bytes as UTF-8, up to the first zero byte, trailing blanks dropped
// (the reader's trimming, mpegaudio/ID3v1.h).
std::string DecodeText(std::string_view bytes);

} // namespace id3v1
