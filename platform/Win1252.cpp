/*
 * Converts text between Windows-1252 and UTF-8 and measures, cuts and escapes UTF-8 by characters.
 * The functions that read UTF-8 step through it with DecodeUtf8, which consumes at least one byte
 * each time, so their loops end on malformed input as well. An invalid byte is reported as
 * 0xFFFFFFFF, a value no character has, and each caller decides what becomes of it.
 */
#include "platform/Win1252.h"

#include <cstdio>

namespace platform {

namespace {
// Code points of 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The size of the code point chooses the length; each byte after the first carries six bits.
// 0x20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at text[i]; returns its length (1 for an
// invalid byte, with cp = 0xFFFFFFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp)
{
    // `i` must lie inside the text; there is no check for it here.
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { cp = 0xFFFFFFFF; return 1; }
    // A sequence cut off by the end of the text gives up only its first byte; the next call looks
    // at the following one afresh.
    if (i + len > text.size()) { cp = 0xFFFFFFFF; return 1; }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) { cp = 0xFFFFFFFF; return 1; }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { cp = 0xFFFFFFFF; return 1; }
    return len;
}
} // namespace

char32_t Win1252ToUnicode(unsigned char byte)
{
    // Five entries of the table map to themselves, such as 0x81, so these bytes also survive the
    // way to UTF-8 and back.
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

std::string Win1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes)
        AppendUtf8(out, Win1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWin1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        i += DecodeUtf8(utf8, i, cp);
        // Here both encodings use the same number. 0x80 to 0x9F is left out because those bytes go
        // through the table.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // Stays for characters the code page lacks and for invalid input, one '?' per invalid
        // byte.
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            if (kHigh[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::size_t Utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    // An invalid byte counts as one character, the same measure Utf8Left uses.
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        char32_t cp;
        i += DecodeUtf8(utf8, i, cp);
    }
    return n;
}

std::string_view Utf8Left(std::string_view utf8, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < utf8.size(); ++n) {
        char32_t cp;
        i += DecodeUtf8(utf8, i, cp);
    }
    // The cut falls between characters. The result is a view into the argument's memory and must
    // not outlive it.
    return utf8.substr(0, i);
}

std::string EscapeForTerminal(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        if (cp == 0xFFFFFFFF) {
            AppendUtf8(out, 0xFFFD);
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, cp < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(utf8, i, len);
        }
        i += len;
    }
    return out;
}

std::string_view UpToFirstZero(std::string_view text)
{
    // The result shares the argument's memory; text without a zero comes back whole.
    const auto z = text.find('\0');
    return z == std::string_view::npos ? text : text.substr(0, z);
}

} // namespace platform
