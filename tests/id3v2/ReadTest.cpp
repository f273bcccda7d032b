// Reading the fields of ID3v2 tags built from bytes, every version and
// text encoding, and the rules that pick a year, a comment and a genre.
#include "id3v2/ID3v2Tag.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace tagbytes;
using id3v2::TID3v2Tag;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds MP3 files as byte strings, reads them through id3v2::ReadID3v2 and compares the outcome
// with one flat string, which this helper makes by joining the version and seven text fields with
// bars. A file without a tag thus gives 0 and seven bars, and a value in the wrong field shows as
// a shifted bar. The path overload gets files written to a scratch folder; the callback overload
// gets a reader that counts what it is asked for, and both must give the same fields.
std::string Fields(const TID3v2Tag& t)
{
    return std::to_string(t.Version) + "|" + t.Title + "|" + t.Artist + "|" + t.Album + "|" + t.Year + "|" + t.Comment
        + "|" + t.Track + "|" + t.Genre;
}

// 2.3 tag-level unsynchronisation: FF E0 in the text is stored FF 00 E0.
std::string UnsynchronisedTag()
{
    // As Latin-1 the two high bytes are ÿ and à, so the expected title holds them as two UTF-8
    // bytes each.
    const std::string title = Latin1("A\xFF\xE0Z");
    std::string stored = Frame(3, "TIT2", title);
    // The frame is built before the zero byte goes in, so its own size counts the decoded text,
    // while the tag size below counts the stored bytes, one more. A reader that cut the frame by
    // its size before decoding would lose the Z.
    stored.replace(stored.find("\xFF\xE0"), 2, std::string("\xFF\x00\xE0", 3));
    return "ID3" + std::string("\x03\x00\x80", 3) + Synchsafe(static_cast<std::uint32_t>(stored.size())) + stored;
}

// A 2.3 extended header (size 6, no CRC) before the frames.
std::string ExtendedHeaderTag()
{
    // The size 6 leaves out its own four bytes, so the first frame starts 10 bytes into the body.
    // A reader that skipped just 6 would land on zeros and take them for padding.
    const std::string body = BigEndian(6, 4) + std::string(6, '\0') + Frame(3, "TIT2", Latin1("Ext"));
    return "ID3" + std::string("\x03\x00\x40", 3) + Synchsafe(static_cast<std::uint32_t>(body.size())) + body;
}

} // namespace

TEST(ID3v2Read, FieldsOfEveryVersionAndEncoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string fields;
    };
    // Literals are split where an escape would swallow what follows: \0 before 131 would become
    // \013 and a 1, and \x9C before "ber" would take the b and the e. In a genre, (17)Rock gives
    // Rock once because the text repeats the reference, (17)Rocky gives both names, and a bare 8
    // is looked up like a reference.
    const Case cases[] = {
        {"no tag", Audio(), "0|||||||"},
        {"2.2, Latin-1",
         Tag(2, {Frame(2, "TT2", Latin1("Title")), Frame(2, "TP1", Latin1("Artist")), Frame(2, "TAL", Latin1("Album")),
                 Frame(2, "TYE", Latin1("1987")), Frame(2, "COM", Comment("", "Note")), Frame(2, "TRK", Latin1("4/9")),
                 Frame(2, "TCO", Latin1("(13)"))}) + Audio(),
         "2|Title|Artist|Album|1987|Note|4/9|Pop"},
        {"2.3, UTF-16 with TYER",
         Tag(3, {Frame(3, "TIT2", Utf16("Caf\xE9")), Frame(3, "TPE1", Utf16("Bj\xF6rk")), Frame(3, "TYER", Latin1("2001")),
                 Frame(3, "TCON", Latin1("(17)Rock"))}, 100) + Audio(),
         "3|Café|Björk||2001|||Rock"},
        {"2.4, UTF-8 with a full TDRC date",
         Tag(4, {Frame(4, "TIT2", Utf8("\xC3\x9C" "ber")), Frame(4, "TALB", Utf8("Alb")), Frame(4, "TDRC", Utf8("1999-05-03")),
                 Frame(4, "TCON", Utf8("8"))}) + Audio(),
         "4|Über||Alb|1999-05-03|||Jazz"},
        {"2.4, several values in one frame, a number beyond the table named by the extensions",
         Tag(4, {Frame(4, "TPE1", Latin1(std::string("One\0Two", 7))), Frame(4, "TCON", Latin1(std::string("Pop\0" "131", 7)))}),
         "4||One / Two|||||Pop / Indie"},
        {"2.3, a comment with a description comes after one without",
         Tag(3, {Frame(3, "COMM", Comment("iTunNORM", "0000 1111")), Frame(3, "COMM", Comment("", "Plain"))}),
         "3|||||Plain||"},
        {"2.3, only comments with descriptions: the first",
         Tag(3, {Frame(3, "COMM", Comment("first", "One")), Frame(3, "COMM", Comment("second", "Two"))}),
         "3|||||One||"},
        {"2.4, TDRC wins over a TYER before it", Tag(4, {Frame(4, "TYER", Latin1("1111")), Frame(4, "TDRC", Latin1("2222"))}),
         "4||||2222|||"},
        {"2.3, a reference refined by a name, two references",
         Tag(3, {Frame(3, "TCON", Latin1("(17)Rocky"))}), "3|||||||Rock / Rocky"},
        {"2.3, two references", Tag(3, {Frame(3, "TCON", Latin1("(17)(18)"))}), "3|||||||Rock / Techno"},
        {"2.3, unsynchronised tag", UnsynchronisedTag() + Audio(), "3|A\xC3\xBF\xC3\xA0Z||||||"},
        {"2.3, extended header", ExtendedHeaderTag(), "3|Ext||||||"},
        {"2.4, padding ends the frames", Tag(4, {Frame(4, "TIT2", Latin1("T"))}, 50) + Audio(), "4|T||||||"},
        {"2.3, a frame running past the tag ends the walk",
         Tag(3, {Frame(3, "TIT2", Latin1("Kept")), Frame(3, "TPE1", Latin1("X")).substr(0, 8) + BigEndian(500, 2)}),
         "3|Kept||||||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "f.mp3", c.bytes);
        TID3v2Tag tag;
        // A file without a tag is no error: the first case expects the empty message too, with
        // version 0.
        ASSERT_EQ(id3v2::ReadID3v2(dir / "f.mp3", tag), "");
        EXPECT_EQ(Fields(tag), c.fields);
    }
}

TEST(ID3v2Read, MissingFileNamesItAndTheReason)
{
    TempDir dir;
    TID3v2Tag tag;
    // A stale value, so that the last check shows a failed read clears the tag and does not leave
    // an earlier file's fields in it.
    tag.Title = "old";
    EXPECT_EQ(id3v2::ReadID3v2(dir / "none.mp3", tag), dir / "none.mp3" + ": File not found");
    EXPECT_EQ(tag.Title, "");
}

TEST(ID3v2Read, GenreTable)
{
    EXPECT_EQ(id3v2::GenreName(0), "Blues");
    EXPECT_EQ(id3v2::GenreName(67), "Psychadelic");  // the table's own spelling
    EXPECT_EQ(id3v2::GenreName(114), "Folklore");
    // A number without a name gives an empty string, not an error.
    EXPECT_EQ(id3v2::GenreName(255), "");
    // The lookup by name ignores case. A name that is not found gives -1, since 0 is a real genre.
    EXPECT_EQ(id3v2::GenreNumber("hard rock"), 79);
    EXPECT_EQ(id3v2::GenreNumber("Folklore"), 114);
    EXPECT_EQ(id3v2::GenreNumber("Synthwave"), -1);
}

// The walk reads the pages its frame headers lie in: a picture it skips is
// not read, a tag within the caller's first 4 KiB needs nothing beyond it,
// and a tag of many small frames is read in a few growing pieces. The
// fields are those of the whole file either way.
TEST(ID3v2Read, ReadsThePagesOfItsFramesNotWhatItSkips)
{
    // The 14 counts the zeros too: encoding, ten letters of MIME type, its end, picture type 3, an
    // empty description. The picture is built once per version because 2.4 stores a frame size
    // with 7 bits to the byte and 2.3 with 8.
    const std::string picture = Frame(4, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(2'000'000, '\xAB'));
    const std::string picture3 = Frame(3, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(2'000'000, '\xAB'));
    std::string many;
    // About 18 bytes a frame, some 370 KB or 90 pages together, so a walk that fetched one page at
    // a time would break the limit of 12 reads below.
    for (int i = 0; i < 20'000; ++i)
        many += Frame(3, "TXXX", Latin1("k" + std::to_string(i) + std::string(1, '\0') + "v"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string fields;
        std::size_t mostBytes, mostReads; // beyond the first 4 KiB
    };
    // Two pages are allowed after the picture because the next frame's header can straddle a page
    // border. The small padded tag allows no read at all: its first padding byte ends the walk
    // inside the first 4 KiB, though the tag itself ends beyond.
    const Case cases[] = {
        {"2.4, text frames around a 2 MB picture",
         Tag(4, {Frame(4, "TIT2", Latin1("Before")), picture, Frame(4, "TPE1", Latin1("After"))}, 300) + Audio(),
         "4|Before|After||||||", 2 * 4096, 2},
        {"2.3, the same", Tag(3, {Frame(3, "TIT2", Latin1("Before")), picture3, Frame(3, "TPE1", Latin1("After"))}, 300) + Audio(),
         "3|Before|After||||||", 2 * 4096, 2},
        {"2.3, a small tag, padding to just past 4 KiB", Tag(3, {Frame(3, "TIT2", Latin1("Small"))}, 4100) + Audio(),
         "3|Small|||||||", 0, 0},
        {"2.3, 20,000 small frames, then the title", Tag(3, {many, Frame(3, "TIT2", Latin1("Last"))}) + Audio(),
         "3|Last|||||||", many.size() + 4096, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t bytes = 0, reads = 0;
        // Behaves like pread on the case's bytes: a count that reaches past the end is cut short,
        // and an offset at or beyond the end returns 0.
        const id3v2::TReadAt readAt = [&](void* buffer, std::size_t count, std::int64_t offset) -> std::size_t {
            const auto at = static_cast<std::size_t>(offset);
            const std::size_t n = at >= c.bytes.size() ? 0 : std::min(count, c.bytes.size() - at);
            std::memcpy(buffer, c.bytes.data() + at, n);
            // What the caller's first read of 4 KiB holds costs nothing.
            if (at + n > 4096) {
                // Only the part above 4096 counts: 4096 bytes read at offset 2048 end at 6144 and
                // cost 2048, while the same read at 8192 costs the full 4096.
                bytes += at + n - std::max<std::size_t>(at, 4096);
                ++reads;
            }
            return n;
        };
        TID3v2Tag tag;
        ASSERT_EQ(id3v2::ReadID3v2("f.mp3", readAt, static_cast<std::int64_t>(c.bytes.size()), tag), "");
        // Damage is added as a ninth part. The expected strings end in a bar, so it must be empty:
        // skipping a picture may not be reported as damage.
        EXPECT_EQ(Fields(tag) + "|" + tag.Damage, c.fields);
        EXPECT_LE(bytes, c.mostBytes);
        EXPECT_LE(reads, c.mostReads);
        TempDir dir;
        WriteFile(dir / "f.mp3", c.bytes);
        TID3v2Tag whole;
        ASSERT_EQ(id3v2::ReadID3v2(dir / "f.mp3", whole), "");
        EXPECT_EQ(Fields(whole), Fields(tag));
    }
}
