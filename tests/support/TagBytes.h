// ID3v2 tags built from bytes for the tests: frames of each version, text
// payloads in each encoding, the tag around them, and MPEG frames as audio.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tagbytes {

inline std::string BigEndian(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string Synchsafe(std::uint32_t v)
{
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F), static_cast<char>((v >> 7) & 0x7F),
            static_cast<char>(v & 0x7F)};
}

// One frame: 2.2 (3-character ID, 3-byte size), 2.3 (plain size) or 2.4
// (synchsafe size), with the two flag bytes of 2.3 and 2.4.
inline std::string Frame(int version, std::string_view id, std::string_view payload, std::uint16_t flags = 0)
{
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string f(id);
    if (version == 2)
        return f + BigEndian(n, 3) + std::string(payload);
    f += version == 4 ? Synchsafe(n) : BigEndian(n, 4);
    f += BigEndian(flags, 2);
    return f + std::string(payload);
}

// Text payloads: Latin-1, UTF-16 with a little-endian byte-order mark
// (ASCII and Latin-1 letters only), UTF-8.
inline std::string Latin1(std::string_view s) { return std::string(1, '\0') + std::string(s); }
inline std::string Utf16(std::string_view latin1)
{
    std::string s("\x01\xFF\xFE", 3);
    for (char c : latin1) {
        s += c;
        s += '\0';
    }
    return s;
}
inline std::string Utf8(std::string_view s) { return "\x03" + std::string(s); }

// A comment payload: encoding Latin-1, language, description, text.
inline std::string Comment(std::string_view description, std::string_view text, std::string_view language = "eng")
{
    return std::string(1, '\0') + std::string(language) + std::string(description) + std::string(1, '\0') + std::string(text);
}

// The tag: header, the frames, `padding` zero bytes.
inline std::string Tag(int version, std::initializer_list<std::string> frames, std::size_t padding = 0, std::uint8_t flags = 0)
{
    std::string body;
    for (const auto& f : frames)
        body += f;
    body += std::string(padding, '\0');
    return "ID3" + std::string(1, static_cast<char>(version)) + std::string(1, '\0') + std::string(1, static_cast<char>(flags))
        + Synchsafe(static_cast<std::uint32_t>(body.size())) + body;
}

// `count` MPEG-1 Layer III frames of 417 bytes, each with its own filler
// byte so moved audio shows.
inline std::string Audio(int count = 4)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, static_cast<char>('a' + i % 26));
    return s;
}

// An ID3v1 block with a title and a genre, the rest zero.
inline std::string V1(std::string_view title, int genre = 255)
{
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, title.size(), title);
    b[127] = static_cast<char>(genre);
    return b;
}

// Bytes the ID3v2 tag at the start of a file takes, by its header (0 when
// the file does not begin with one).
inline std::size_t TagEnd(const std::string& file)
{
    if (file.compare(0, 3, "ID3") != 0)
        return 0;
    auto b = [&](int i) { return static_cast<std::size_t>(static_cast<unsigned char>(file[i])); };
    return 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tagbytes
