/*
 * Checks the search for the first MPEG audio frame in two ways: against small files with known
 * answers, and against a slow reference search over random bytes. Search runs the real code on a
 * file and counts its pumps through the pump hook; ModelSearch walks the same bytes in memory and
 * counts by itself. Both return an Outcome, so position, stream fields and pump count can be
 * compared. The random bytes come from a fixed seed, so a failing round can be repeated.
 */
#include "mpegaudio/FrameSearch.h"
#include "mpegaudio/MPEGHeader.h"
#include "platform/File.h"
#include "platform/Pump.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>

using namespace mpegaudio;
using fixtures::Bytes;
using fixtures::Frame;
using fixtures::kV1L3;
using fixtures::kV1L3Length;

namespace {

struct Outcome {
    std::int64_t first = 0;
    TMPEGInfo info;
    int pumps = 0;
};

// Both searches begin with equal records, so a difference in the stream fields afterwards comes
// from the search itself.
TMPEGInfo RecordFor(std::size_t size)
{
    TMPEGInfo info;
    info.FileLength = static_cast<std::int32_t>(size);
    info.FileDate = 0x5A2C7000;
    return info;
}

// The search as the reader runs it, on a real file holding `bytes`.
Outcome Search(const std::string& bytes, std::int32_t limit = 0)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "f.mp3", bytes);
    platform::File file;
    EXPECT_EQ(file.Open(dir / "f.mp3", platform::File::Mode::Read), 0);
    Outcome out;
    out.info = RecordFor(bytes.size());
    // The hook writes to the local result, so it is in place only around the search and is put
    // back before the function returns.
    auto previous = platform::SetPumpHook([&] { ++out.pumps; });
    out.first = FindFirstFrame(file, static_cast<std::int64_t>(bytes.size()), limit, out.info);
    platform::SetPumpHook(previous);
    return out;
}

// The search one byte at a time, straight from its description; the buffered
// search with its skips must give the same result and the same pumps.
Outcome ModelSearch(const std::string& bytes, std::int32_t limit)
{
    Outcome out;
    out.info = RecordFor(bytes.size());
    const std::int64_t end = static_cast<std::int64_t>(bytes.size());
    // The step through unsigned char keeps bytes above 0x7F from being sign-extended, which would
    // set the upper bits of the word.
    auto byte = [&](std::int64_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    auto clear = [&] { ClearStreamFields(out.info); out.info.Duration = 0; };
    std::int64_t pos = 0;
    // Each pass takes a fresh word of four bytes, then slides it on byte by byte until it decodes.
    // `pos` is the offset just behind the word, so the word itself begins at pos - 4.
    for (;;) {
        if (pos + 4 > end)
            break;
        std::uint32_t word = byte(pos) << 24 | byte(pos + 1) << 16 | byte(pos + 2) << 8 | byte(pos + 3);
        pos += 4;
        while (!DecodeHeader(word, out.info)) {
            // A limit of 0 means none. The test comes before the next byte is taken, so `pos` can
            // reach limit + 1: with 1000, a header at 997 is still completed, one at 998 is not.
            if (pos == end || (limit != 0 && pos > limit))
                break;
            word = word << 8 | byte(pos++);
            // Only bytes taken by sliding count; the four that open a pass don't pump, even when
            // they cross a multiple of 300.
            if (pos % 300 == 0)
                ++out.pumps;
        }
        const std::int64_t first = pos - 4;
        // The frame must leave room to spare, with two bytes of allowance when it is protected.
        // For 1728 bytes at offset 0, a file of 1727 gives 1727 - 1728 + 2 = 1 and passes; one of
        // 1726 gives 0 and doesn't.
        const std::int64_t room = end - first - out.info.FrameLength + 2 * out.info.ErrorProtection;
        if (IsValid(out.info) && room > 0) {
            const std::int64_t at = first + out.info.FrameLength;
            if (at + 4 <= end) {
                const std::uint32_t next = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
                // Decoding the second header overwrites the record, so the values reported,
                // padding among them, are those of the confirming frame while the position is that
                // of the first.
                if (DecodeHeader(next, out.info)) {
                    out.first = first;
                    return out;
                }
            }
            clear();
            // An unconfirmed header may overlap a real one, so the search goes back to the byte
            // after its start. In the other branch `pos` stays behind the four bytes, and a header
            // that begins inside them is missed.
            pos = first + 1;
        } else {
            clear();
        }
        if (pos == end || (limit != 0 && pos > limit))
            break;
    }
    clear();
    out.first = end + 1;
    return out;
}

// Leaves out the file's length and date, which RecordFor gives both sides alike. The checks don't
// stop at the first difference, so one run shows all the fields that differ.
void ExpectSameStream(const TMPEGInfo& a, const TMPEGInfo& b)
{
    EXPECT_EQ(a.Version, b.Version);
    EXPECT_EQ(a.Layer, b.Layer);
    EXPECT_EQ(a.BitRate, b.BitRate);
    EXPECT_EQ(a.SampleRate, b.SampleRate);
    EXPECT_EQ(a.Mode, b.Mode);
    EXPECT_EQ(a.Padding, b.Padding);
    EXPECT_EQ(a.ErrorProtection, b.ErrorProtection);
    EXPECT_EQ(a.Copyrighted, b.Copyrighted);
    EXPECT_EQ(a.Original, b.Original);
    EXPECT_EQ(a.FrameLength, b.FrameLength);
    EXPECT_EQ(a.Duration, b.Duration);
}

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// A file whose bytes 0..6 are FF FC E8 FF FB 90 64: a protected MPEG-1
// Layer II header of 1728 bytes at 0 overlapping a 417-byte header at 3,
// with more 417-byte headers at 420 and 837.
std::string Overlapping(std::size_t size)
{
    // The size must be at least 841 for the last header to fit without making the string longer.
    std::string s = Zeros(size);
    s.replace(0, 3, "\xFF\xFC\xE8");
    for (std::size_t at : {3u, 420u, 837u})
        s.replace(at, 4, Bytes(kV1L3));
    return s;
}

} // namespace

TEST(FindFirstFrame, Cases)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t limit;
        std::int64_t first; // -1: none
        int frameLength;
        bool padding;
    };
    const std::string pair = Frame(kV1L3, kV1L3Length) + Frame(kV1L3, kV1L3Length);
    // The two overlapping files differ by one byte. At 1726 the header at 0 has no room, the scan
    // resumes at 4 and so passes over the one at 3; the next is at 420, confirmed at 837. At 1727
    // there is room but no second header at 1728, so the scan resumes at 1 and finds 3, confirmed
    // at 420.
    const Case cases[] = {
        {"confirmed frame at 0", pair, 0, 0, 417, false},
        {"values of the confirming header", Frame(kV1L3, 417) + Frame(fixtures::kV1L3Padded, 418) + Bytes(kV1L3), 0, 0, 418, true},
        {"confirming header alone is enough", Frame(kV1L3, 417) + Bytes(kV1L3), 0, 0, 417, false},
        {"unconfirmed header: scan goes on at the next byte", Bytes(kV1L3) + Zeros(6) + pair, 0, 10, 417, false},
        {"lone header", Frame(kV1L3, 417) + Zeros(100), 0, -1, 0, false},
        {"header with no room", Bytes(kV1L3) + Zeros(412), 0, -1, 0, false},
        {"leading zeros", Zeros(100000) + pair, 0, 100000, 417, false},
        {"leading 0xFF bytes", std::string(5000, '\xFF') + pair, 0, 5000, 417, false},
        {"limit 1000, header at 997", Zeros(997) + pair, 1000, 997, 417, false},
        {"limit 1000, header at 998", Zeros(998) + pair, 1000, -1, 0, false},
        {"no room: next candidate four bytes on", Overlapping(1726), 0, 420, 417, false},
        {"protected frame one byte past the end: next byte", Overlapping(1727), 0, 3, 417, false},
        {"four bytes", Bytes(kV1L3), 0, -1, 0, false},
        {"empty", "", 0, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Search(c.bytes, c.limit);
        const auto none = static_cast<std::int64_t>(c.bytes.size()) + 1;
        EXPECT_EQ(out.first, c.first < 0 ? none : c.first);
        EXPECT_EQ(out.info.FrameLength, c.frameLength);
        EXPECT_EQ(out.info.Padding, c.padding);
        EXPECT_EQ(IsValid(out.info), c.first >= 0);
        if (c.first < 0) {
            // A search without a result must not leave values from a header that it decoded and
            // then rejected.
            EXPECT_EQ(out.info.Version, 0);
            EXPECT_EQ(out.info.BitRate, 0);
            EXPECT_EQ(out.info.Duration, 0);
        }
    }
}

TEST(FindFirstFrame, PumpsAtEveryMultipleOf300)
{
    // Positions 5..1000 are reached by the scan: 300, 600 and 900.
    EXPECT_EQ(Search(Zeros(1000)).pumps, 3);
    // The end at 899 is one byte short of the third multiple.
    EXPECT_EQ(Search(Zeros(899)).pumps, 2);
    // Long runs without 0xFF are skipped, not stepped through, and still pump.
    EXPECT_EQ(Search(Zeros(3000000)).pumps, 10000);
    // With a limit the scan stops once it is past it, at limit + 1.
    EXPECT_EQ(Search(Zeros(100000), 1198).pumps, 3);
    // The scan ends at 1200 and pumps there; with a limit of 1198 it ends at 1199, just before.
    EXPECT_EQ(Search(Zeros(100000), 1199).pumps, 4);
}

TEST(FindFirstFrame, MatchesTheByteByByteSearch)
{
    std::mt19937 rng(20261222);
    const std::uint32_t headers[] = {kV1L3, fixtures::kV1L3Padded, 0xFFFA9064, 0xFFF380C0, 0xFFFF1800,
                                     0xFFFC1800, 0xFFFDE800, 0xFFE31800, 0xFFFB0064, 0xFFF99064};
    for (int round = 0; round < 300; ++round) {
        // One file in four is shorter than 64 bytes, empty ones included, so that the conditions
        // at the end of the file are met often.
        std::size_t size = rng() % 4 == 0 ? rng() % 64 : rng() % 200000;
        std::string bytes(size, '\0');
        const int ffShare = static_cast<int>(rng() % 4); // none, few, many, most
        for (auto& b : bytes) {
            const unsigned r = rng() % 100;
            const bool ff = (ffShare == 1 && r < 2) || (ffShare == 2 && r < 30) || (ffShare == 3 && r < 90);
            b = ff ? '\xFF' : (rng() % 3 == 0 ? static_cast<char>(rng()) : '\0');
        }
        // Below nine bytes nothing is planted, which also keeps `size - 4` above zero for the
        // modulus that follows.
        const int planted = size > 8 ? static_cast<int>(rng() % 6) : 0;
        for (int k = 0; k < planted; ++k) {
            const std::size_t at = rng() % (size - 4);
            bytes.replace(at, 4, Bytes(headers[rng() % std::size(headers)]));
            // Half of the planted headers get a second one 417 bytes on, if it fits. Without these
            // pairs, hardly any round would hold a confirmed frame.
            if (rng() % 2 && at + 417 + 4 <= size)
                bytes.replace(at + 417, 4, Bytes(kV1L3));
        }
        // The limit can be up to nine bytes beyond the size, so limits that never take effect are
        // covered too.
        const std::int32_t limit = rng() % 3 == 0 ? static_cast<std::int32_t>(rng() % (size + 10)) : 0;
        SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(size) + " limit " + std::to_string(limit));
        const Outcome got = Search(bytes, limit);
        const Outcome want = ModelSearch(bytes, limit);
        // Ends the test at the first round that differs; the trace then gives its number, size and
        // limit.
        ASSERT_EQ(got.first, want.first);
        ASSERT_EQ(got.pumps, want.pumps);
        ExpectSameStream(got.info, want.info);
    }
}
