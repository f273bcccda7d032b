// Small fixtures for the MPEG audio tests: header words, frames and ID3v1
// blocks built from bytes, and files made of them.
#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fixtures {

// The four bytes of a header word, first byte most significant.
inline std::string Bytes(std::uint32_t word)
{
    return {static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
            static_cast<char>(word)};
}

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, original: 417 bytes.
constexpr std::uint32_t kV1L3 = 0xFFFB9064;
constexpr std::uint32_t kV1L3Padded = 0xFFFB9264; // 418 bytes
constexpr int kV1L3Length = 417;

// A frame: the header followed by `length - 4` filler bytes (never 0xFF).
inline std::string Frame(std::uint32_t word, int length, char filler = '\0')
{
    return Bytes(word) + std::string(static_cast<std::size_t>(length - 4), filler);
}

// `count` frames of 417 bytes.
inline std::string Frames(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += Frame(kV1L3, kV1L3Length);
    return s;
}

// An ID3v1 block from its fields (each padded with zero bytes).
inline std::string Tag(std::string_view title, std::string_view artist = "", std::string_view album = "",
                       std::string_view year = "", std::string_view comment = "", int track = 0, int genre = 255)
{
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, title.size(), title);
    b.replace(33, artist.size(), artist);
    b.replace(63, album.size(), album);
    b.replace(93, year.size(), year);
    b.replace(97, comment.size(), comment);
    if (track)
        b[126] = static_cast<char>(track);
    b[127] = static_cast<char>(genre);
    return b;
}

} // namespace fixtures
