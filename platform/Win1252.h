// Windows-1252, the 8-bit code page of tag texts, and UTF-8, the encoding of
// paths, text files and the screen. Convert at those boundaries only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Each byte as the character Windows-1252 gives it. The five codes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1
// controls of the same value.
std::string Win1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes; a character it cannot hold (and a byte
// that is not valid UTF-8) becomes '?'.
std::string Utf8ToWin1252(std::string_view utf8);

// The Unicode code point of a Windows-1252 byte.
char32_t Win1252ToUnicode(unsigned char byte);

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
