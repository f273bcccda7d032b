// Small MP3 files built from bytes for the window tests: a valid frame
// header repeated at its frame length, then an optional 128-byte ID3v1 tag.
#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace appfixtures {

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, joint stereo: frames of 417 bytes.
inline constexpr unsigned char kHeader128[4] = {0xFF, 0xFB, 0x90, 0x64};
inline constexpr std::size_t kFrame128 = 417;
// MPEG 1 Layer III, 32 kbit/s, 44100 Hz: frames of 104 bytes.
inline constexpr unsigned char kHeader32[4] = {0xFF, 0xFB, 0x10, 0x64};
inline constexpr std::size_t kFrame32 = 104;

struct Tag {
    std::string Title, Artist, Album, Year, Comment;
    unsigned char Genre = 12;
    unsigned char Track = 0;
};

// A field of `size` bytes: the text, then zero bytes.
inline std::string Field(std::string_view text, std::size_t size)
{
    std::string field(text.substr(0, size));
    field.resize(size, '\0');
    return field;
}

inline std::string TagBlock(const Tag& tag)
{
    std::string block = "TAG" + Field(tag.Title, 30) + Field(tag.Artist, 30) + Field(tag.Album, 30) +
                        Field(tag.Year, 4) + Field(tag.Comment, 30);
    block[126] = static_cast<char>(tag.Track);
    block += static_cast<char>(tag.Genre);
    return block;
}

// `length` bytes of audio: frames of the 128 kbit/s header (the last one cut).
inline std::string Audio(std::size_t length, const unsigned char* header = kHeader128, std::size_t frame = kFrame128)
{
    std::string bytes(length, '\0');
    for (std::size_t at = 0; at + 4 <= length; at += frame)
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(header[i]);
    return bytes;
}

// An MP3 file of exactly `length` bytes, the tag (when given) included.
inline void WriteMp3(const std::string& path, std::size_t length, const Tag* tag = nullptr)
{
    const std::string block = tag ? TagBlock(*tag) : std::string();
    testsupport::WriteFile(path, Audio(length - block.size()) + block);
}

inline void WriteMp3(const std::string& path, const Tag& tag, std::size_t audio = 10 * kFrame128)
{
    testsupport::WriteFile(path, Audio(audio) + TagBlock(tag));
}

} // namespace appfixtures
