// The ID3v1 character sets against iconv's own conversion, the Windows-1252
// results of the former own table byte for byte, and the cuts at character
// boundaries.
#include "platform/Charset.h"

#include "IconvText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

using namespace platform;
using testsupport::Iconv;

namespace {

std::string Repeat(std::string_view text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Takes one code point through iconv, so that the wanted UTF-8 never comes from the functions
// under test. The result is dereferenced without a check, so the code point must be one that iconv
// can convert.
std::string Utf8Of(char32_t cp)
{
    std::u32string one(1, cp);
    // The four bytes of the char32_t are handed over as they lie in memory, which matches UTF-32LE
    // on a little-endian machine.
    return *Iconv("UTF-8", "UTF-32LE", std::string_view(reinterpret_cast<const char*>(one.data()), 4));
}

} // namespace

TEST(Charset, NamesAsTheMenuShowsThemAndTheirAliases)
{
    const char* names[] = {"Windows-1252", "ISO-8859-1", "ISO-8859-2", "Windows-1250", "Windows-1251",
                           "KOI8-R", "KOI8-U", "Windows-1253", "Windows-1254", "Windows-1257",
                           "Shift_JIS", "GBK", "Big5", "EUC-KR"};
    // Stops the test when the sizes differ, because the loop below uses one index for both arrays.
    ASSERT_EQ(TagCharsets.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(TagCharsets[i].Name, names[i]);
        // A set's number is its place in TagCharsets; the conversion calls take that number.
        EXPECT_EQ(FindTagCharset(names[i]), static_cast<int>(i)) << names[i];
    }
    // Upper and lower case count the same, and "cp" with the number stands for the Windows name:
    // "cp1251" gives 4, the place of Windows-1251. "Windows-125" and "cp12520" show that a name
    // one digit short or long matches nothing and gives -1.
    const struct Case {
        const char* Name;
        int Index;
    } cases[] = {{"windows-1252", 0}, {"CP1252", 0}, {"cp1251", 4}, {"SHIFT_JIS", 10}, {"big5", 12},
                 {"UTF-8", -1}, {"CP", -1}, {"", -1}, {"Windows-125", -1}, {"cp12520", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindTagCharset(c.Name), c.Index) << c.Name;
    // Holds while no earlier test in the process leaves another set in use, which is why the last
    // test here puts Windows-1252 back.
    EXPECT_EQ(TagCharset(), csWindows1252); // the default
}

TEST(Charset, Windows1252GivesTheFormerTableByteForByte)
{
    // Code points of 0x80 to 0x9F as the former own table had them; the
    // undefined five are the C1 controls of the same value.
    constexpr char32_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Zero is included: the string is made with a length of 1, so a zero byte is text and no end
    // mark.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        // Byte 0x80 takes kHigh[0], U+20AC, while 0xE9 lies outside the table and is its own code
        // point, U+00E9.
        const char32_t cp = b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : static_cast<char32_t>(b);
        EXPECT_EQ(TagToUtf8(byte, csWindows1252), Utf8Of(cp)) << b;
        EXPECT_EQ(Utf8ToTag(Utf8Of(cp), csWindows1252), byte) << b;
    }
    // Each character or byte that cannot be written costs one '?'. U+0080 is among them because
    // byte 0x80 already stands for U+20AC, and the three bytes of the encoded surrogate are
    // invalid one by one, so they give three.
    const struct Case {
        const char* Name;
        std::string Utf8;
        std::string Bytes;
    } cases[] = {
        {"not in the set", "\u4E2D a \u0080", "? a ?"},
        {"invalid UTF-8, one '?' a byte", "\xFF\xC3", "??"},
        {"an encoded surrogate", "\xED\xA0\x80", "???"},
        {"zero bytes stay", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToTag(c.Utf8, csWindows1252), c.Bytes) << c.Name;
}

TEST(Charset, SingleByteSetsDecodeAndEncodeAsIconvDoes)
{
    for (std::size_t set = 0; set < TagCharsets.size(); ++set) {
        const TCharsetDef& def = TagCharsets[set];
        if (def.MultiByte)
            continue;
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            // Holds no value where iconv refuses the byte as undefined in the set; this decides
            // which of the three branches below applies.
            const std::optional<std::string> theirs = Iconv("UTF-8", def.IconvName, byte);
            const std::string ours = TagToUtf8(byte, static_cast<int>(set));
            if (theirs) {
                EXPECT_EQ(ours, *theirs) << def.Name << " byte " << b;
                // The way back has to give the same byte, or a tag that is read and saved
                // unchanged would differ.
                EXPECT_EQ(Utf8ToTag(ours, static_cast<int>(set)), byte) << def.Name << " byte " << b;
            } else if (b >= 0x80 && b <= 0x9F) {
                // Undefined in the set: the C1 control, written back as the byte.
                EXPECT_EQ(ours, Utf8Of(static_cast<char32_t>(b))) << def.Name << " byte " << b;
                EXPECT_EQ(Utf8ToTag(ours, static_cast<int>(set)), byte) << def.Name << " byte " << b;
            } else {
                EXPECT_EQ(ours, "\uFFFD") << def.Name << " byte " << b;
                // U+FFFD has no byte in the set, so such a byte does not survive the round trip:
                // it comes back as '?', unlike the C1 bytes above.
                EXPECT_EQ(Utf8ToTag(ours, static_cast<int>(set)), "?") << def.Name << " byte " << b;
            }
        }
    }
}

TEST(Charset, MultiByteTextsAndCutsAtCharacterBoundaries)
{
    // Limit counts bytes of the encoded text, not characters. In the second Shift_JIS case "a" and
    // 15 characters of two bytes make 31 bytes; with a limit of 30 only 14 of them fit whole, so
    // 29 bytes are written and one stays free.
    const struct Case {
        const char* Name;
        const char* Set;
        std::string Utf8;
        std::size_t Limit;
        std::string Kept; // the UTF-8 prefix that fits whole
    } cases[] = {
        {"Shift_JIS whole", "Shift_JIS", "\u65E5\u672C\u8A9E abc", 30, "\u65E5\u672C\u8A9E abc"},
        {"Shift_JIS cut inside the 15th character", "Shift_JIS", "a" + Repeat("\u3042", 15), 30,
         "a" + Repeat("\u3042", 14)},
        {"GBK cut inside a character", "GBK", "x\u4E2D\u6587\u4E2D\u6587", 8, "x\u4E2D\u6587\u4E2D"},
        {"Big5 exactly full", "Big5", "\u4E2D\u6587\u4E2D", 6, "\u4E2D\u6587\u4E2D"},
        {"EUC-KR cut inside a character", "EUC-KR", "\uD55C\uAD6D\uC5B4", 5, "\uD55C\uAD6D"},
        {"Windows-1251 one byte each", "Windows-1251", "\u041F\u0440\u0438\u0432\u0435\u0442", 4,
         "\u041F\u0440\u0438\u0432"},
    };
    for (const Case& c : cases) {
        const int set = FindTagCharset(c.Set);
        // An unknown name gives -1, which must not reach the index into TagCharsets below.
        ASSERT_GE(set, 0) << c.Name;
        const std::optional<std::string> expected = Iconv(TagCharsets[set].IconvName, "UTF-8", c.Kept);
        ASSERT_TRUE(expected) << c.Name;
        const std::string bytes = Utf8ToTag(c.Utf8, set, c.Limit);
        EXPECT_EQ(bytes, *expected) << c.Name;
        EXPECT_LE(bytes.size(), c.Limit) << c.Name;
        EXPECT_EQ(TagToUtf8(bytes, set), c.Kept) << c.Name;
        // A character cut off at the end of a field (as a writer that counts
        // bytes leaves it) is dropped when read.
        const std::optional<std::string> whole = Iconv(TagCharsets[set].IconvName, "UTF-8", c.Utf8);
        ASSERT_TRUE(whole) << c.Name;
        // True only when the limit falls inside a character. The GBK text is 9 bytes against a
        // limit of 8, and 7 were kept, so it qualifies; the Big5 text fills its 6 bytes exactly
        // and is passed over.
        if (TagCharsets[set].MultiByte && whole->size() > c.Limit && bytes.size() < c.Limit) {
            // The plain cut leaves the first byte of a pair at the end, and reading must give the
            // same text as the clean cut did.
            EXPECT_EQ(TagToUtf8(whole->substr(0, c.Limit), set), c.Kept) << c.Name;
        }
    }
    // Not in the set: '?'; an undefined byte of a multibyte set: U+FFFD.
    EXPECT_EQ(Utf8ToTag("\u00E9\u3042", FindTagCharset("EUC-KR")), *Iconv("EUC-KR", "UTF-8", "?\u3042"));
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one.
    EXPECT_EQ(TagToUtf8("a\xFF" "b", FindTagCharset("Shift_JIS")), "a\uFFFD" "b");
}

TEST(Charset, TheSetInUseServesTheCallsWithoutOne)
{
    const int koi8r = FindTagCharset("KOI8-R");
    // From here on the calls without a set number use KOI8-R, where the bytes F0 D2 C9 are three
    // Cyrillic letters.
    SetTagCharset(koi8r);
    EXPECT_EQ(TagToUtf8("\xF0\xD2\xC9"), "\u041F\u0440\u0438");
    EXPECT_EQ(Utf8ToTag("\u041F\u0440\u0438"), "\xF0\xD2\xC9");
    // The choice outlives the test, so the default goes back for the tests that name no set. The
    // same byte F0 then reads as U+00F0.
    SetTagCharset(csWindows1252);
    EXPECT_EQ(TagToUtf8("\xF0"), "\u00F0");
}
