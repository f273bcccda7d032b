/*
 * Converts tag bytes between a chosen character set and UTF-8 through iconv, and counts, cuts and
 * escapes UTF-8 text. Both directions run through Convert, which stops at what iconv refuses; the
 * caller then puts in a substitute and goes on. Descriptors are opened on demand and cached per
 * thread and set, while the index of the set in use is one atomic for the whole process. An index
 * from a caller passes through Checked before it reaches the table or the cache.
 */
#include "platform/Charset.h"

#include "platform/Errors.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <optional>

namespace platform {

// The row number is the set's identity in gCharset and in the thread caches. MultiByte = false
// also promises that bytes below 0x80 are plain ASCII, because Encode and TagToUtf8 then skip
// iconv for them.
const std::array<TCharsetDef, 14> TagCharsets = {{
    {"Windows-1252", "CP1252", false},
    {"ISO-8859-1", "ISO-8859-1", false},
    {"ISO-8859-2", "ISO-8859-2", false},
    {"Windows-1250", "CP1250", false},
    {"Windows-1251", "CP1251", false},
    {"KOI8-R", "KOI8-R", false},
    {"KOI8-U", "KOI8-U", false},
    {"Windows-1253", "CP1253", false},
    {"Windows-1254", "CP1254", false},
    {"Windows-1257", "CP1257", false},
    {"Shift_JIS", "SHIFT_JIS", true},
    {"GBK", "GBK", true},
    {"Big5", "BIG5", true},
    {"EUC-KR", "EUC-KR", true},
}};

namespace {

// Relaxed access is enough: the index stands alone and no other data is published with it.
std::atomic<int> gCharset{0};

// Lies above 0x10FFFF, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;

// Folds ASCII letters only, so the result does not depend on the locale.
bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// The value itself is not checked here, so callers must pass a valid code point.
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
// invalid byte, with cp = kInvalid).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    // The smallest code point that needs this length. Without it the overlong pair C0 80 would
    // pass as a zero character.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { cp = kInvalid; return 1; }
    // A character cut off by the end of the text reports length 1, so each of its bytes is then
    // judged separately.
    if (i + len > text.size()) { cp = kInvalid; return 1; }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        // Length 1 rather than k + 1, so that the byte which broke the sequence is looked at again
        // as a possible start.
        if ((b & 0xC0) != 0x80) { cp = kInvalid; return 1; }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and the surrogates, which UTF-8 may not hold.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { cp = kInvalid; return 1; }
    return len;
}

// The two conversions of one set, opened on first use and kept for the
// thread's lifetime (an iconv descriptor serves one thread at a time).
struct TConverters {
    // The value iconv_open returns on failure doubles here as "not opened yet".
    iconv_t Decode = reinterpret_cast<iconv_t>(-1); // set -> UTF-8
    iconv_t Encode = reinterpret_cast<iconv_t>(-1); // UTF-8 -> set
    // Bytes 0x80..0x9F the set leaves undefined (bit n: 0x80 + n); known
    // once Undefined is set.
    std::optional<std::uint32_t> Undefined;
};

struct TConverterCache {
    std::array<TConverters, TagCharsets.size()> Sets;
    // Runs at thread exit and closes only the descriptors that thread opened.
    ~TConverterCache()
    {
        for (TConverters& c : Sets) {
            if (c.Decode != reinterpret_cast<iconv_t>(-1)) iconv_close(c.Decode);
            if (c.Encode != reinterpret_cast<iconv_t>(-1)) iconv_close(c.Encode);
        }
    }
};

thread_local TConverterCache tCache;

iconv_t Open(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    // One side is UTF-8 and no IconvName begins with 'U', so the first letter tells which argument
    // is the set to name in the message. After the throw the cache entry still reads as unopened,
    // and the next use tries again.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception(std::string("The character set ") + (to[0] == 'U' ? from : to) + " is not available");
    return cd;
}

// An index out of range, such as the -1 of FindTagCharset, falls back to set 0 instead of failing.
std::size_t Checked(int charset)
{
    return charset >= 0 && static_cast<std::size_t>(charset) < TagCharsets.size() ? static_cast<std::size_t>(charset) : 0;
}

iconv_t Decoder(std::size_t set)
{
    TConverters& c = tCache.Sets[set];
    if (c.Decode == reinterpret_cast<iconv_t>(-1))
        c.Decode = Open("UTF-8", TagCharsets[set].IconvName);
    // The cached descriptor may have stopped in the middle of an earlier text; this call returns
    // it to its initial state.
    iconv(c.Decode, nullptr, nullptr, nullptr, nullptr);
    return c.Decode;
}

iconv_t Encoder(std::size_t set)
{
    TConverters& c = tCache.Sets[set];
    if (c.Encode == reinterpret_cast<iconv_t>(-1))
        c.Encode = Open(TagCharsets[set].IconvName, "UTF-8");
    iconv(c.Encode, nullptr, nullptr, nullptr, nullptr);
    return c.Encode;
}

// Converts all of `in`; returns false when iconv stops at `in` (errno tells
// why), with what was converted before appended to `out`.
bool Convert(iconv_t cd, const char*& in, std::size_t& inLeft, std::string& out)
{
    char buffer[256];
    while (inLeft > 0) {
        char* inPtr = const_cast<char*>(in);
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Appended before the result is examined, so the characters converted ahead of an error
        // are kept.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        in = inPtr;
        // E2BIG only means that the buffer is full; the input pointer has moved on and the loop
        // continues. With other errors `in` is left at the refused character, where the caller
        // resumes.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
            return false;
    }
    return true;
}

// The bytes 0x80..0x9F a single-byte set leaves undefined.
std::uint32_t UndefinedC1(std::size_t set)
{
    // Tries the 32 bytes one at a time and keeps the mask for the thread. A set that refuses 0x81
    // gets bit 1. Meaningful for single-byte sets only, as a lone lead byte of a multibyte set
    // would fail too.
    TConverters& c = tCache.Sets[set];
    if (!c.Undefined) {
        std::uint32_t mask = 0;
        for (unsigned b = 0x80; b <= 0x9F; ++b) {
            const char byte = static_cast<char>(b);
            const char* in = &byte;
            std::size_t left = 1;
            std::string out;
            if (!Convert(Decoder(set), in, left, out))
                mask |= 1u << (b - 0x80);
        }
        c.Undefined = mask;
    }
    return *c.Undefined;
}

// Works one character at a time, so that a refusal costs one '?' and the limit falls between
// characters. With limit 3, two characters of two bytes each give 2 bytes, not 3.
std::string Encode(std::string_view utf8, std::size_t set, std::size_t limit)
{
    std::string out;
    std::string one;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        one.clear();
        if (cp == kInvalid) {
            one = "?";
        } else if (cp < 0x80 && !TagCharsets[set].MultiByte) {
            one = static_cast<char>(cp); // the single-byte sets all hold ASCII as it is
        } else {
            const char* in = utf8.data() + i;
            std::size_t left = len;
            // Encoder resets the descriptor for each character, so a refused one cannot affect the
            // next.
            if (!Convert(Encoder(set), in, left, one)) {
                one.clear();
                // A C1 control at an undefined byte of a single-byte set is
                // that byte, as decoding gives it.
                if (!TagCharsets[set].MultiByte && cp >= 0x80 && cp <= 0x9F && (UndefinedC1(set) >> (cp - 0x80)) & 1u)
                    one = static_cast<char>(cp);
                else
                    one = "?";
            }
        }
        // Stops here instead of trying later, shorter characters, so the result is always the
        // start of the text without gaps.
        if (out.size() + one.size() > limit)
            break;
        out += one;
        i += len;
    }
    return out;
}

} // namespace

std::string TagCharsetNames()
{
    std::string list;
    for (const TCharsetDef& set : TagCharsets)
        list += (list.empty() ? "" : ", ") + std::string(set.Name);
    return list;
}

int FindTagCharset(std::string_view name)
{
    for (std::size_t i = 0; i < TagCharsets.size(); ++i) {
        const std::string_view own = TagCharsets[i].Name;
        // Either name will do: "windows-1251" and "cp1251" both give 4.
        if (SameLetters(name, own) || SameLetters(name, TagCharsets[i].IconvName))
            return static_cast<int>(i);
        // "CP1250" for "Windows-1250"
        if (own.substr(0, 8) == "Windows-" && name.size() >= 2 && SameLetters(name.substr(0, 2), "CP") &&
            name.substr(2) == own.substr(8))
            return static_cast<int>(i);
    }
    return -1;
}

int TagCharset()
{
    return gCharset.load(std::memory_order_relaxed);
}

void SetTagCharset(int index)
{
    // Checked before storing, so TagCharset returns a usable index without a test of its own.
    gCharset.store(static_cast<int>(Checked(index)), std::memory_order_relaxed);
}

std::string TagToUtf8(std::string_view bytes, int charset)
{
    const std::size_t set = Checked(charset);
    // The single-byte sets all hold ASCII as it is: most tags need no
    // converter at all.
    if (!TagCharsets[set].MultiByte
        && std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string out;
    // A guess at the growth only; the string still grows when characters take more bytes.
    out.reserve(bytes.size() + bytes.size() / 2);
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    iconv_t cd = Decoder(set);
    // Each round converts up to the next refused byte, replaces that byte and resumes behind it.
    while (!Convert(cd, in, left, out)) {
        if (errno == EINVAL)
            break; // a character cut off at the end
        const auto b = static_cast<unsigned char>(*in);
        // In Windows-1252 the undefined 0x81 becomes U+0081 (C2 81), which Encode turns back into
        // 0x81 by way of UndefinedC1.
        if (!TagCharsets[set].MultiByte && b >= 0x80 && b <= 0x9F)
            AppendUtf8(out, b);
        else
            AppendUtf8(out, kReplacement);
        // Skips a single byte even in a multibyte set, since the next one may begin a good
        // character.
        ++in;
        --left;
        // Clears the state left by the error before the descriptor is used again.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string TagToUtf8(std::string_view bytes)
{
    return TagToUtf8(bytes, TagCharset());
}

std::string Utf8ToTag(std::string_view utf8, int charset, std::size_t limit)
{
    return Encode(utf8, Checked(charset), limit);
}

std::string Utf8ToTag(std::string_view utf8, std::size_t limit)
{
    return Utf8ToTag(utf8, TagCharset(), limit);
}


std::size_t Utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        char32_t cp;
        // DecodeUtf8 returns at least 1, so the loop ends on invalid text too.
        i += DecodeUtf8(utf8, i, cp);
    }
    return n;
}

// The result points into the caller's text and must not outlive it. A count beyond the length
// gives the whole text.
std::string_view Utf8Left(std::string_view utf8, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < utf8.size(); ++n) {
        char32_t cp;
        i += DecodeUtf8(utf8, i, cp);
    }
    return utf8.substr(0, i);
}

std::string EscapeForTerminal(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(utf8, i, cp);
        if (cp == kInvalid) {
            AppendUtf8(out, kReplacement);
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

// Returns a view into the same storage, unchanged when there is no zero byte.
std::string_view UpToFirstZero(std::string_view text)
{
    const auto z = text.find('\0');
    return z == std::string_view::npos ? text : text.substr(0, z);
}

} // namespace platform
