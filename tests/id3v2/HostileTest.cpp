// Damaged and hostile tags, built here from bytes: for each, a write either
// succeeds keeping every frame other readers read and every audio byte, or
// is refused leaving the file byte for byte; a read shows what it can and
// says why the rest is missing. The whole program runs within 1 GiB of
// address space (not under AddressSanitizer, which needs more to itself).
#include "id3v2/FrameGuard.h"
#include "id3v2/ID3v2Tag.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <sys/resource.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tagbytes;
using id3v2::TID3v2Tag;
using id3v2::TTagWrite;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimited = false;
#else
constexpr bool kLimited = true;
#endif

// The address-space limit for the whole test program, set before any test.
const bool kLimitSet = [] {
    if (!kLimited)
        return false;
    const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}();

// A 2.4 frame whose size is stored as a plain number, as iTunes wrote them.
std::string PlainSized24(std::string_view id, std::string_view payload)
{
    return std::string(id) + BigEndian(static_cast<std::uint32_t>(payload.size()), 4) + std::string(2, '\0')
        + std::string(payload);
}

// A tag header of any version and flags around a body given as it is.
std::string RawTag(int version, std::uint8_t flags, const std::string& body)
{
    return "ID3" + std::string(1, static_cast<char>(version)) + std::string(1, '\0')
        + std::string(1, static_cast<char>(flags)) + Synchsafe(static_cast<std::uint32_t>(body.size())) + body;
}

// CHAP frames nested `depth` deep, each holding the next as its last sub-frame.
std::string NestedChapters(int depth)
{
    const std::string inner = "c" + std::string(1, '\0') + std::string(16, '\0'); // element ID and times
    std::vector<std::uint32_t> sizes(static_cast<std::size_t>(depth));
    std::uint32_t size = static_cast<std::uint32_t>(inner.size());
    for (int i = depth - 1; i >= 0; --i) {
        sizes[static_cast<std::size_t>(i)] = size;
        size += 10 + static_cast<std::uint32_t>(inner.size());
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < depth; ++i)
        out += "CHAP" + BigEndian(sizes[static_cast<std::size_t>(i)], 4) + std::string(2, '\0') + inner;
    return out;
}

// A 2.3 TIT2 frame compressed with zlib: a Latin-1 text of `length` bytes
// ("A" and then zero bytes), deflated in pieces so that no buffer of that
// size is ever held.
std::string CompressedTitle(std::size_t length)
{
    z_stream z{};
    deflateInit(&z, 9);
    std::string out, chunk(1 << 20, '\0');
    std::string first = Latin1("A");
    std::size_t left = length;
    char buffer[1 << 16];
    while (true) {
        std::string_view in;
        if (!first.empty()) {
            in = first;
        } else {
            in = std::string_view(chunk).substr(0, std::min(left, chunk.size()));
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        left -= in.size();
        first.clear();
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int r;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            r = deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
        if (left == 0)
            break;
    }
    deflateEnd(&z);
    const std::string payload = BigEndian(static_cast<std::uint32_t>(length), 4) + out;
    return Frame(3, "TIT2", payload, 0x0080);
}

std::string ManyFrames(std::size_t count, const std::string& frame)
{
    std::string out;
    out.reserve(count * frame.size());
    for (std::size_t i = 0; i < count; ++i)
        out += frame;
    return out;
}

struct Case {
    const char* name;
    std::function<std::string()> file;   // the whole file: tag, audio, maybe more
    std::string fields;                  // what a read shows: "version|title|artist|comment"
    std::string damage;                  // what the read says of the tag ("" when whole)
    std::string refusal;                 // after "<path>: not written: " ("" when the write succeeds)
    std::vector<std::string> kept;       // frames the written tag must hold byte for byte
};

const std::string kAudio = Audio(3);
const std::string kPicture400 = std::string("\0image/png\0\x03\0", 13) + std::string(387, '\x89');
const std::string kLyrics = std::string("\0eng\0la la", 10);

std::string Fields(const TID3v2Tag& t) { return std::to_string(t.Version) + "|" + t.Title + "|" + t.Artist + "|" + t.Comment; }

} // namespace

TEST(ID3v2Hostile, WritesKeepEveryFrameOrAreRefused)
{
    if (kLimited) {
        ASSERT_TRUE(kLimitSet) << "the address-space limit could not be set";
    }
    const std::string title = Frame(3, "TIT2", Latin1("Old"));
    const Case cases[] = {
        {"a tag that claims more than the file holds",
         [] {
             const std::string tag = Tag(3, {Frame(3, "TIT2", Latin1("Cut"))});
             std::string file = tag + kAudio;
             // The size says the tag runs one byte past the end of the file.
             const auto body = static_cast<std::uint32_t>(file.size() - 9);
             file.replace(6, 4, Synchsafe(body));
             return file;
         },
         "3|Cut||", "its ID3v2 tag claims 1276 bytes, the file has 1275", "its ID3v2 tag claims 1276 bytes, the file has 1275", {}},
        {"2.4 with plain frame sizes (iTunes)",
         [] {
             return RawTag(4, 0, PlainSized24("TIT2", Utf8("T")) + PlainSized24("APIC", kPicture400)
                                     + PlainSized24("USLT", kLyrics) + std::string(64, '\0')) + kAudio;
         },
         "4|T||", "", "", {PlainSized24("APIC", kPicture400), PlainSized24("USLT", kLyrics)}},
        {"a frame with an invalid ID among valid ones",
         [] {
             return Tag(3, {Frame(3, "TIT2", Latin1("T")), Frame(3, "Txxx", "junk bytes"), Frame(3, "APIC", kPicture400),
                            Frame(3, "TXXX", Latin1(std::string("k\0v", 3)))}) + kAudio;
         },
         "3|T||", "", "",
         {Frame(3, "Txxx", "junk bytes"), Frame(3, "APIC", kPicture400), Frame(3, "TXXX", Latin1(std::string("k\0v", 3)))}},
        {"a 2.3 extended header whose size counts itself",
         [] {
             return RawTag(3, 0x40, BigEndian(10, 4) + std::string(6, '\0') + Frame(3, "TIT2", Latin1("T"))
                                        + Frame(3, "USLT", kLyrics)) + kAudio;
         },
         "3|T||", "", "", {Frame(3, "USLT", kLyrics)}},
        {"header flags 0xFF without an extended header",
         [] { return RawTag(3, 0xFF, Frame(3, "TIT2", Latin1("T")) + Frame(3, "USLT", kLyrics)) + kAudio; },
         "3|T||", "", "", {Frame(3, "USLT", kLyrics)}},
        {"a 2.4 footer flag without a footer takes no audio",
         [] { return RawTag(4, 0x10, Frame(4, "TIT2", Utf8("T")) + Frame(4, "USLT", kLyrics)) + kAudio; },
         "4|T||", "", "", {Frame(4, "USLT", kLyrics)}},
        {"bytes that are no frame end the walk: refused",
         [] { return RawTag(3, 0, Frame(3, "TIT2", Latin1("T")) + "\x01\x02\x03garbage that is no frame at all") + kAudio; },
         "3|T||", "its ID3v2 tag holds bytes at 22 that are no frame", "its ID3v2 tag holds bytes at 22 that are no frame", {}},
        {"chapters nested 200,000 deep are kept, never parsed",
         [] { return RawTag(3, 0, Frame(3, "TIT2", Latin1("T")) + NestedChapters(200000)) + kAudio; },
         "3|T||", "", "", {NestedChapters(200000)}},
        {"a title that inflates to 1 GiB",
         [] { return RawTag(3, 0, CompressedTitle(std::size_t(1) << 30) + Frame(3, "TPE1", Latin1("Ar"))) + kAudio; },
         "3||Ar|", "a frame inflates past 16 MiB", "a frame inflates past 16 MiB", {}},
        {"a compressed title within bounds",
         [] { return RawTag(3, 0, CompressedTitle(1000) + Frame(3, "TPE1", Latin1("Ar"))) + kAudio; },
         "3|A|Ar|", "", "", {CompressedTitle(1000)}},
        {"1,000,000 comments",
         [] {
             return RawTag(3, 0, Frame(3, "TIT2", Latin1("T")) + ManyFrames(1000000, Frame(3, "COMM", Comment("d", "x"))))
                 + kAudio;
         },
         "3|T||x", "", "", {ManyFrames(1000, Frame(3, "COMM", Comment("d", "x")))}},
        {"2,000,000 empty TXXX frames",
         [] { return RawTag(3, 0, ManyFrames(2000000, Frame(3, "TXXX", "")) + Frame(3, "TIT2", Latin1("T"))) + kAudio; },
         "3|T||", "", "", {ManyFrames(1000, Frame(3, "TXXX", ""))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        {
            const std::string before = c.file();
            WriteFile(path, before);
        }
        TID3v2Tag tag;
        ASSERT_EQ(id3v2::ReadID3v2(path, tag), "");
        EXPECT_EQ(Fields(tag), c.fields);
        EXPECT_EQ(tag.Damage, c.damage);

        const std::string before = ReadFile(path);
        TTagWrite w;
        w.Artist = "New artist";
        const std::string result = id3v2::WriteTags(path, w);
        const std::string after = ReadFile(path);
        if (!c.refusal.empty()) {
            EXPECT_EQ(result, path + ": not written: " + c.refusal);
            EXPECT_TRUE(after == before) << "the file changed";
            continue;
        }
        ASSERT_EQ(result, "");
        const std::size_t end = TagEnd(after);
        EXPECT_TRUE(after.compare(end, std::string::npos, kAudio) == 0) << "audio bytes changed";
        const std::string_view newTag = std::string_view(after).substr(0, end);
        for (const std::string& frame : c.kept)
            EXPECT_NE(newTag.find(frame), std::string_view::npos) << "a frame was lost";
        ASSERT_EQ(id3v2::ReadID3v2(path, tag), "");
        EXPECT_EQ(tag.Artist, "New artist");
        EXPECT_EQ(tag.Damage, "");
    }
}

TEST(ID3v2Hostile, ChapterDepthBoundWhereAFrameIsParsed)
{
    struct Depth {
        int depth;
        bool parsable;
    };
    for (const Depth d : {Depth{1, true}, Depth{32, true}, Depth{33, false}, Depth{5000, false}}) {
        SCOPED_TRACE(d.depth);
        id3v2::TParseBudget budget;
        const bool parsed = id3v2::ParsableFrame(NestedChapters(d.depth), 3, budget).has_value();
        EXPECT_EQ(parsed, d.parsable);
        EXPECT_EQ(budget.Damage, d.parsable ? "" : "its chapters nest deeper than 32 levels");
    }
}
