// Where the audio of a file begins and ends: ID3v2 tags before it, ID3v1,
// APEv2, Lyrics3 v2 and footed ID3v2.4 tags after it, each found by its
// header or footer alone; and what the reader makes of them.
#include "mpegaudio/AudioTags.h"
#include "mpegaudio/MPEGAudio.h"
#include "platform/File.h"
#include "platform/Pump.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace mpegaudio;
using fixtures::Bytes;
using fixtures::Frame;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Seven bits to a byte, highest first, with the top bit of each byte clear, as ID3v2 stores sizes.
// 200 = 1 * 128 + 72 becomes 00 00 01 48. Only the low 28 bits are kept.
std::string Syncsafe(std::uint32_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
            static_cast<char>(n & 0x7F)};
}

// Lowest byte first, as APE tags store numbers: 2000 is 0x7D0 and becomes D0 07 00 00.
std::string LittleEndian(std::uint32_t n)
{
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// An ID3v2 header ("ID3" or, for a footer, "3DI") and `size` bytes after it.
std::string ID3v2Header(int major, int flags, std::string size, const char* marker = "ID3", char revision = 0)
{
    // Ten bytes in all when `size` has four. It is taken as raw bytes, not as a number, so that a
    // case can pass one that isn't syncsafe.
    return std::string(marker) + static_cast<char>(major) + revision + static_cast<char>(flags) + size;
}

// A whole ID3v2 tag of `size` body bytes; a footer when version 4 says so.
std::string ID3v2Tag(int major, int flags, std::uint32_t size)
{
    // The size field counts the body alone. A body of 100 bytes makes a tag of 110, or 120 with a
    // footer.
    std::string tag = ID3v2Header(major, flags, Syncsafe(size)) + std::string(size, 'i');
    if (major == 4 && (flags & 0x10))
        tag += ID3v2Header(4, flags, Syncsafe(size), "3DI");
    return tag;
}

// An APE tag: `items` bytes of items, the footer, and a header when asked.
std::string ApeTag(std::uint32_t items, bool header, std::uint32_t version = 2000, std::int64_t sizeField = -1)
{
    // The stored size counts the items and the 32-byte footer but not the header, so 100 items
    // bytes give 132. A `sizeField` of 0 or more replaces it with a false size while the real
    // bytes stay as they are.
    const std::uint32_t size = sizeField >= 0 ? static_cast<std::uint32_t>(sizeField) : items + 32;
    const std::uint32_t flags = header ? 0x80000000u : 0; // bit 31: has a header
    // Header and footer share one 32-byte layout: the 8-byte marker, four numbers and 8 zero
    // bytes. They differ only in the flags. With a header, 100 bytes of items make 164 bytes in
    // all.
    auto block = [&](std::uint32_t f) {
        return "APETAGEX" + LittleEndian(version) + LittleEndian(size) + LittleEndian(1) + LittleEndian(f) + std::string(8, '\0');
    };
    return (header ? block(flags | 0x20000000u) : "") + std::string(items, 'a') + block(flags); // bit 29: is the header
}

// A Lyrics3 v2 block whose size field is `digits` (normally the length of
// everything before the size field).
std::string Lyrics3(std::size_t body, std::string digits = "")
{
    // For a body of 50, the content is 11 + 50 = 61 bytes and the size field "000061". With these
    // six digits and the nine of the end marker, the block is 76 bytes long.
    const std::string content = "LYRICSBEGIN" + std::string(body, 'l');
    if (digits.empty()) {
        char d[8];
        std::snprintf(d, sizeof d, "%06zu", content.size());
        digits = d;
    }
    return content + digits + "LYRICS200";
}

// The order of the members matters: they are destroyed from last to first, so the buffer goes
// before the file it was built on, and the file is closed before its directory goes.
struct Scan {
    testsupport::TempDir dir;
    platform::File file;
    std::unique_ptr<ScanBuffer> in;
    explicit Scan(const std::string& bytes)
    {
        WriteFile(dir / "f.mp3", bytes);
        EXPECT_EQ(file.Open(dir / "f.mp3", platform::File::Mode::Read), 0);
        in = std::make_unique<ScanBuffer>(file, static_cast<std::int64_t>(bytes.size()));
    }
};

// Its letters can't be taken for a tag's marker. At 3000 bytes it is also shorter than the size of
// 5000 that some cases claim, which makes those tags run past the end.
const std::string kAudio(3000, 'x');

} // namespace

TEST(AudioStart, ID3v2TagsBeforeTheAudio)
{
    struct Case { const char* name; std::string bytes; std::int64_t start; };
    std::string sixteen, seventeen;
    // The first 16 tags go into one string and the 17th into the other, and the two are joined
    // below. Each is 15 bytes long, so a search that stops after 16 ends at 240, with a good tag
    // still ahead of it.
    for (int i = 0; i < 17; ++i)
        (i < 16 ? sixteen : seventeen) += ID3v2Tag(3, 0, 5);
    seventeen = sixteen + seventeen;
    // A tag that isn't accepted leaves the start where it was: 0, or 110 behind a good first tag.
    // A tag that would leave no byte after it isn't skipped either. 0x204081 has one bit in each
    // group of seven, so its size bytes are 01 01 01 01 and all four must count.
    const Case cases[] = {
        {"no tag", kAudio, 0},
        {"v2.2", ID3v2Tag(2, 0, 100) + kAudio, 110},
        {"v2.3", ID3v2Tag(3, 0, 100) + kAudio, 110},
        {"v2.4", ID3v2Tag(4, 0, 100) + kAudio, 110},
        {"v2.4 with a footer", ID3v2Tag(4, 0x10, 100) + kAudio, 120},
        {"footer flag of v2.3 means nothing", ID3v2Tag(3, 0x10, 100) + kAudio, 110},
        {"size of all four bytes", ID3v2Tag(3, 0, 0x0FFFFFF & 0x204081) + kAudio, 10 + 0x204081},
        {"empty tag", ID3v2Tag(3, 0, 0) + kAudio, 10},
        {"version 1", ID3v2Header(1, 0, Syncsafe(100)) + kAudio, 0},
        {"version 5", ID3v2Header(5, 0, Syncsafe(100)) + kAudio, 0},
        {"revision 0xFF", ID3v2Header(3, 0, Syncsafe(100), "ID3", '\xFF') + kAudio, 0},
        {"size byte not syncsafe", ID3v2Header(3, 0, std::string("\0\0\x80\0", 4)) + kAudio, 0},
        {"size running past the end", ID3v2Header(3, 0, Syncsafe(5000)) + kAudio, 0},
        {"tag ending at the end of the file", ID3v2Tag(3, 0, 100), 0},
        {"two tags in a row", ID3v2Tag(3, 0, 100) + ID3v2Tag(4, 0x10, 50) + kAudio, 110 + 70},
        {"second tag running past the end", ID3v2Tag(3, 0, 100) + ID3v2Header(3, 0, Syncsafe(5000)) + kAudio, 110},
        {"sixteen tags at most", seventeen + kAudio, 16 * 15},
        {"lower-case marker", "id3" + ID3v2Tag(3, 0, 100).substr(3) + kAudio, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s(c.bytes);
        EXPECT_EQ(AudioStart(*s.in), c.start);
    }
}

TEST(AudioEnd, TagsAfterTheAudio)
{
    // `floor` is the lowest offset at which a tag may begin, and `id3v1` tells whether the reader
    // has accepted the last 128 bytes as a tag. Without that, they count as audio.
    struct Case { const char* name; std::string bytes; std::int64_t floor; bool id3v1; std::int64_t end; };
    const std::int64_t n = static_cast<std::int64_t>(kAudio.size());
    const std::string v1 = fixtures::Tag("Title");
    // An `end` of n means that all tags were cut off; n plus the length of what follows means that
    // the search stopped at once. With the floor at n + 1, the 36 bytes of lyrics are cut, but the
    // APE tag begins at n, below the floor, so its 164 bytes stay. In the last case, the ID3v1
    // block begins at n + 42, one byte below the floor.
    const Case cases[] = {
        {"no tags", kAudio, 4, false, n},
        {"ID3v1", kAudio + v1, 4, true, n},
        {"ID3v1 the reader did not take", kAudio + v1, 4, false, n + 128},
        {"APEv2 with a header", kAudio + ApeTag(100, true), 4, false, n},
        {"APEv2 without a header", kAudio + ApeTag(100, false), 4, false, n},
        {"APEv1", kAudio + ApeTag(100, false, 1000), 4, false, n},
        {"APE version 3000", kAudio + ApeTag(100, false, 3000), 4, false, n + 132},
        {"APE length below 32", kAudio + ApeTag(100, false, 2000, 31), 4, false, n + 132},
        {"APE size running past the start", kAudio + ApeTag(100, false, 2000, 100000), 4, false, n + 132},
        {"Lyrics3 v2", kAudio + Lyrics3(50), 4, false, n},
        {"Lyrics3 size not six digits", kAudio + Lyrics3(50, "00006x"), 4, false, n + 11 + 50 + 15},
        {"Lyrics3 v1 end marker", kAudio + "LYRICSBEGINabcLYRICSEND", 4, false, n + 23},
        {"ID3v2.4 with a footer", kAudio + ID3v2Tag(4, 0x10, 200), 4, false, n},
        {"ID3v2.4 footer without its flag", kAudio + ID3v2Tag(4, 0x10, 200).substr(0, 210) + ID3v2Header(4, 0, Syncsafe(200), "3DI"), 4, false, n + 220},
        {"ID3v2.3 has no footer", kAudio + ID3v2Tag(4, 0x10, 200).substr(0, 210) + ID3v2Header(3, 0x10, Syncsafe(200), "3DI"), 4, false, n + 220},
        {"all of them", kAudio + ID3v2Tag(4, 0x10, 20) + ApeTag(40, true) + Lyrics3(10) + ID3v2Tag(4, 0x10, 30) + v1, 4, true, n},
        {"Lyrics3 before APE", kAudio + Lyrics3(10) + ApeTag(40, false) + v1, 4, true, n},
        {"a tag beginning at the floor", ApeTag(100, true), 0, false, 0},
        {"a tag beginning before the floor stops the search", kAudio + ApeTag(100, true) + Lyrics3(10), n + 1, false, n + 164},
        {"ID3v1 before the floor: audio not shortened, nothing more looked for", kAudio + ApeTag(10, false) + v1, n + 43, true, n + 42 + 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s(c.bytes);
        // The tail must be loaded before the search. 4096 bytes is more than the longest file of
        // the table.
        s.in->LoadTail(4096);
        EXPECT_EQ(AudioEnd(*s.in, c.floor, c.id3v1), c.end);
    }
}

TEST(ReadData, TagsAroundTheAudio)
{
    // MPEG-2.5 Layer III at 8 kbit/s: 72-byte frames, 1000 bytes a second.
    constexpr std::uint32_t k8k = 0xFFE31800;
    std::string audio;
    for (int i = 0; i < 250; ++i)
        audio += Frame(k8k, 72); // 18,000 bytes: 18 s
    // The tag holds two real frames, at 10 and 82, that confirm each other. A search that didn't
    // skip the tag's 2058 bytes would report 10.
    const std::string frameInTag = ID3v2Header(3, 0, Syncsafe(2048)) + Frame(k8k, 72) + Frame(k8k, 72) + std::string(2048 - 144, 'i');
    // Skipping a tag reads nothing and pumps nothing; junk after it is
    // scanned (and pumped for) as before.
    struct Case { const char* name; std::string bytes; std::int32_t limit; std::int32_t first; int duration; int pumps; };
    // The limit applies to the position behind a header's four bytes, which may pass it by one.
    // 2058 + 939 = 2997, and that header ends at 3001, just reached with a limit of 3000; one byte
    // later it isn't. On the way, the scan passes 2100, 2400, 2700 and 3000: four pumps.
    const Case cases[] = {
        {"plain", audio, 0, 0, 18, 0},
        {"ID3v2, ID3v1", ID3v2Tag(3, 0, 100000) + audio + fixtures::Tag("T"), 0, 100010, 18, 0},
        {"frames inside a tag are not audio", frameInTag + audio, 0, 2058, 18, 0},
        {"every tag", ID3v2Tag(4, 0x10, 5000) + audio + ApeTag(3000, true) + Lyrics3(2000) + fixtures::Tag("T"), 0, 5020, 18, 0},
        {"limit inside the tag: the frame at its end is found", frameInTag + audio, 1000, 2058, 18, 0},
        {"limit inside the tag: nothing after its end", frameInTag + "z" + audio, 1000, -1, 0, 0},
        {"limit beyond the tag", frameInTag + std::string(939, 'z') + audio, 3000, 2997, 18, 4},
        {"limit beyond the tag, frame one byte too far", frameInTag + std::string(940, 'z') + audio, 3000, -1, 0, 4},
        {"junk between the tag and the audio", ID3v2Tag(3, 0, 100) + std::string(1000, '\0') + audio, 0, 1110, 18, 3},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "f.mp3", c.bytes);
        TMPEGAudio a;
        // To be set before the file name, because assigning the name runs the search.
        a.SearchLimit = c.limit;
        int pumps = 0;
        auto previous = platform::SetPumpHook([&] { ++pumps; });
        EXPECT_EQ(a.setFileName(dir / "f.mp3"), 0);
        // The hook refers to the local counter, so it must be taken out before the counter goes
        // out of scope.
        platform::SetPumpHook(previous);
        // No frame is reported as the file's size plus one, a position that can't exist in it.
        EXPECT_EQ(a.FirstFramePos, c.first >= 0 ? c.first : static_cast<std::int32_t>(c.bytes.size()) + 1);
        EXPECT_EQ(a.IsValid(), c.first >= 0);
        EXPECT_EQ(a.Info.Duration, c.duration);
        EXPECT_FALSE(a.Info.VBR);
        EXPECT_EQ(pumps, c.pumps);
    }
}

TEST(ReadData, DurationOfTheAudioBytes)
{
    // 4,000,000 bytes at 128 kbit/s: 250 s as audio alone; a file of that
    // length whose last 128 bytes are a tag holds 3,999,872 bytes of audio.
    struct Case { const char* name; bool tag; int duration; };
    // 128 kbit/s is 16,000 bytes a second. 3,999,872 / 16,000 = 249.99, and whole seconds are cut,
    // not rounded, so the 128 bytes of the tag cost a full second.
    for (const Case c : {Case{"no tag", false, 250}, Case{"ID3v1 tag", true, 249}}) {
        SCOPED_TRACE(c.name);
        // Two frames are enough to confirm the first. The duration comes from the byte count and
        // the bit rate, so zero bytes can stand for the rest of the audio.
        std::string bytes = fixtures::Frames(2);
        bytes.resize(4000000 - (c.tag ? 128 : 0), '\0');
        if (c.tag)
            bytes += fixtures::Tag("T");
        TempDir dir;
        WriteFile(dir / "f.mp3", bytes);
        TMPEGAudio a;
        ASSERT_EQ(a.setFileName(dir / "f.mp3"), 0);
        // The file's length still includes the tag; only the duration leaves it out.
        EXPECT_EQ(a.Info.FileLength, 4000000);
        EXPECT_EQ(a.Info.Duration, c.duration);
    }
}
