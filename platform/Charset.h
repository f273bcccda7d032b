// The character set of ID3v1 tag texts, and UTF-8, the encoding of paths,
// text files and the screen. Tag bytes are converted at those boundaries
// only, through the C library's iconv.
//
// The set in use is one setting of the process, Windows-1252 at start (the
// ID3v1 convention); the window's menu and the tools' --v1-charset change
// it. Every conversion without an explicit set uses it.
//
// Decoding: a byte the set leaves undefined becomes, in the single-byte
// sets, the C1 control of the same value when it lies in 0x80..0x9F (so
// such bytes come back unchanged when written), otherwise U+FFFD; a
// multibyte character cut off at the end of the text is dropped.
// Encoding: a character the set cannot hold becomes '?', and a text is cut
// to its field before the first character that does not fit whole.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct TCharsetDef {
    std::string_view Name;  // as the menu shows it
    const char* IconvName;  // as iconv knows it
    bool MultiByte;         // characters of more than one byte exist
};

// The sets offered, in the order the menu shows them; the first is the
// default.
extern const std::array<TCharsetDef, 14> TagCharsets;
constexpr int csWindows1252 = 0;

// The index of the set named `name` (letter case ignored; "CPnnnn" also
// names "Windows-nnnn"), or -1.
int FindTagCharset(std::string_view name);

// The names of the sets, comma-separated, for messages and help texts.
std::string TagCharsetNames();

// The set in use, as an index of TagCharsets.
int TagCharset();
void SetTagCharset(int index);

// Tag bytes in the set as UTF-8.
std::string TagToUtf8(std::string_view bytes, int charset);
std::string TagToUtf8(std::string_view bytes);

// UTF-8 text as bytes of the set, at most `limit` of them. Invalid UTF-8
// counts one '?' per byte.
std::string Utf8ToTag(std::string_view utf8, int charset, std::size_t limit = std::string::npos);
std::string Utf8ToTag(std::string_view utf8, std::size_t limit = std::string::npos);

// Number of characters (code points) of a UTF-8 text; an invalid byte counts
// as one character.
std::size_t Utf8Length(std::string_view utf8);

// The first `count` characters of a UTF-8 text, never cutting a character.
std::string_view Utf8Left(std::string_view utf8, std::size_t count);

// A UTF-8 text made safe to print on a terminal: control characters (C0,
// DEL and C1) are written as escapes ("\x1b", "\u009b") and every byte that
// is not part of valid UTF-8 becomes U+FFFD; everything else is unchanged.
std::string EscapeForTerminal(std::string_view utf8);

// The text up to its first zero byte, as the platform's controls end it.
std::string_view UpToFirstZero(std::string_view text);

} // namespace platform
