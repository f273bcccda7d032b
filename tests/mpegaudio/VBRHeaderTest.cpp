// Xing, Info and VBRI headers in the first frame, and the playing time and
// bit rate made from them and from the audio bytes.
#include "mpegaudio/MPEGAudio.h"
#include "mpegaudio/PlayingTime.h"
#include "mpegaudio/VBRHeader.h"
#include "platform/File.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace mpegaudio;
using fixtures::Bytes;
using fixtures::Frame;
using testsupport::TempDir;
using testsupport::WriteFile;
using Kind = TVBRHeader::Kind;

namespace {

// The frame lengths follow from 144 * bit rate / sample rate, rounded down: 144 * 128000 / 44100
// gives 417. For MPEG-2 and 2.5 Layer III the factor is 72. The mono words differ from the others
// in the top two bits of the last byte, the channel mode.
constexpr std::uint32_t kV1Joint = 0xFFFB9064;  // MPEG-1 L III 128k 44.1k, 417 bytes
constexpr std::uint32_t kV1Mono = 0xFFFB90C4;
constexpr std::uint32_t kV1Crc = 0xFFFA9064;    // a checksum follows the header
constexpr std::uint32_t kV2Stereo = 0xFFF38000; // MPEG-2 L III 64k 22.05k, 208 bytes
constexpr std::uint32_t kV2Mono = 0xFFF380C0;
constexpr std::uint32_t kV25Stereo = 0xFFE31800; // MPEG-2.5 L III 8k 8k, 72 bytes
constexpr std::uint32_t kV25Short = 0xFFE31400;  // MPEG-2.5 L III 8k 12k, 48 bytes
constexpr std::uint32_t kV1Layer2 = 0xFFFDE800;  // MPEG-1 L II 384k 32k, 1728 bytes

// Builds marker, flags and then only the fields whose flag bit is set: bit 0 the frame count, bit
// 1 the byte count. With flags 2 the byte count follows the flags directly, with flags 3 it comes
// after the frame count.
std::string Xing(const char* marker, std::uint32_t flags, std::uint32_t frames = 0, std::uint32_t bytes = 0)
{
    std::string s = std::string(marker) + Bytes(flags);
    if (flags & 1)
        s += Bytes(frames);
    if (flags & 2)
        s += Bytes(bytes);
    return s;
}

// The byte count sits at offset 10 and the frame count at 14, the reverse of the Xing order. The
// explicit length 6 is needed because the text contains zero bytes.
std::string Vbri(std::uint32_t bytes, std::uint32_t frames)
{
    return "VBRI" + std::string("\0\1\0\0\0\x4B", 6) + Bytes(bytes) + Bytes(frames);
}

// `bytes` with `header` written over them at `at`.
std::string Put(std::string bytes, int at, const std::string& header)
{
    // The length stays the same unless the header runs past the end; then the result grows. An
    // 18-byte VBRI header at 36 in a 48-byte frame gives 54 bytes.
    bytes.replace(static_cast<std::size_t>(at), header.size(), header);
    return bytes;
}

// A frame with `header` written `at` bytes after its start.
std::string FrameWith(std::uint32_t word, int length, int at, const std::string& header)
{
    return Put(Frame(word, length), at, header);
}

// Runs the reader on a real file with the first frame at position 0. The folder is declared before
// the file object, so the file is closed before the folder goes away.
TVBRHeader Read(const std::string& bytes)
{
    TempDir dir;
    WriteFile(dir / "f.mp3", bytes);
    platform::File file;
    // EXPECT and not ASSERT, because ASSERT may only be used in functions that return nothing.
    EXPECT_EQ(file.Open(dir / "f.mp3", platform::File::Mode::Read), 0);
    ScanBuffer in(file, static_cast<std::int64_t>(bytes.size()));
    return ReadVBRHeader(in, 0);
}

} // namespace

// A Xing or Info marker follows the 4 header bytes and the side information: 4 + 32 = 36 for
// MPEG-1 stereo, 4 + 17 = 21 for MPEG-1 mono and MPEG-2 or 2.5 stereo, 4 + 9 = 13 for MPEG-2 mono.
// VBRI is at 36 in mono frames too.
TEST(ReadVBRHeader, PlacesAndKinds)
{
    // version is 1 for MPEG-1, 2 for MPEG-2 and 3 for MPEG-2.5. It stays 0 for a Layer II frame,
    // which is not searched.
    struct Case { const char* name; std::string bytes; Kind type; std::uint32_t frames, bytesField; int version; };
    // Only the first two cases have a second header behind the frame; the others show that the
    // reader does not need one.
    const std::string next = Bytes(kV1Joint);
    // The marker alone decides the kind, and the counts may still be 0. Without the frame count
    // flag the byte count is not reported either, while a stated count of 0 lets it through. In
    // the case cut at the end of the file only two of the count's four bytes exist, so it reads as
    // 0. A Xing or Info marker wins over VBRI even when it brings no frame count.
    const Case cases[] = {
        {"MPEG-1 stereo: at 36", FrameWith(kV1Joint, 417, 36, Xing("Xing", 3, 7000, 3000000)) + next, Kind::Xing, 7000, 3000000, 1},
        {"MPEG-1 mono: at 21", FrameWith(kV1Mono, 417, 21, Xing("Xing", 3, 7000, 3000000)) + next, Kind::Xing, 7000, 3000000, 1},
        {"MPEG-2 stereo: at 21", FrameWith(kV2Stereo, 208, 21, Xing("Xing", 1, 500)), Kind::Xing, 500, 0, 2},
        {"MPEG-2 mono: at 13", FrameWith(kV2Mono, 208, 13, Xing("Xing", 1, 500)), Kind::Xing, 500, 0, 2},
        {"MPEG-2.5 stereo: at 21", FrameWith(kV25Stereo, 72, 21, Xing("Xing", 3, 9, 648)), Kind::Xing, 9, 648, 3},
        {"a checksum does not move it", FrameWith(kV1Crc, 417, 36, Xing("Xing", 1, 7000)), Kind::Xing, 7000, 0, 1},
        {"MPEG-1 stereo offset in a mono frame is no header", FrameWith(kV1Mono, 417, 36, Xing("Xing", 1, 7000)), Kind::None, 0, 0, 1},
        {"MPEG-2 offset in an MPEG-1 frame is no header", FrameWith(kV1Joint, 417, 21, Xing("Xing", 1, 7000)), Kind::None, 0, 0, 1},
        {"Info", FrameWith(kV1Joint, 417, 36, Xing("Info", 3, 7000, 3000000)), Kind::Info, 7000, 3000000, 1},
        {"no frame count", FrameWith(kV1Joint, 417, 36, Xing("Xing", 2, 0, 3000000)), Kind::Xing, 0, 0, 1},
        {"frame count 0", FrameWith(kV1Joint, 417, 36, Xing("Xing", 3, 0, 3000000)), Kind::Xing, 0, 3000000, 1},
        {"byte count without its flag", FrameWith(kV1Joint, 417, 36, Xing("Xing", 1, 7000) + Bytes(3000000)), Kind::Xing, 7000, 0, 1},
        {"header running past the frame", FrameWith(kV25Short, 48, 36, Vbri(648, 9)) + std::string(10, 'q'), Kind::VBRI, 9, 648, 3},
        {"frame count past the end of the file", Frame(kV1Joint, 417).substr(0, 36) + "Xing" + Bytes(1) + std::string(2, '\0'),
         Kind::Xing, 0, 0, 1},
        {"VBRI", FrameWith(kV1Joint, 417, 36, Vbri(3000000, 7000)), Kind::VBRI, 7000, 3000000, 1},
        {"VBRI in a mono frame", FrameWith(kV1Mono, 417, 36, Vbri(3000000, 7000)), Kind::VBRI, 7000, 3000000, 1},
        {"Xing before VBRI", Put(FrameWith(kV1Mono, 417, 21, Xing("Xing", 1, 10)), 36, Vbri(3000000, 7000)), Kind::Xing, 10, 0, 1},
        {"Xing without a frame count still hides VBRI", Put(FrameWith(kV1Mono, 417, 21, Xing("Xing", 0)), 36, Vbri(3000000, 7000)),
         Kind::Xing, 0, 0, 1},
        {"Info hides VBRI", Put(FrameWith(kV1Mono, 417, 21, Xing("Info", 1, 10)), 36, Vbri(3000000, 7000)), Kind::Info, 10, 0, 1},
        {"VBRI frame count 0", FrameWith(kV1Joint, 417, 36, Vbri(3000000, 0)), Kind::VBRI, 0, 3000000, 1},
        {"Layer II frame", FrameWith(kV1Layer2, 1728, 36, Xing("Xing", 1, 7000)), Kind::None, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVBRHeader h = Read(c.bytes);
        EXPECT_EQ(h.Type, c.type);
        EXPECT_EQ(h.Frames, c.frames);
        EXPECT_EQ(h.Bytes, c.bytesField);
        EXPECT_EQ(h.Version, c.version);
    }
}

// Two ways to the playing time: from the audio bytes and the header's bit rate, or from a frame
// count if there is one. Only Xing and VBRI with a frame count replace the bit rate by an average
// and set VBR; Info gives the time alone.
TEST(SetPlayingTime, DurationBitRateAndVBR)
{
    struct Case {
        const char* name;
        int version, sampleRate, bitRate;
        std::int64_t audioBytes;
        Kind type;
        std::uint32_t frames, bytes;
        int duration, wantBitRate;
        bool vbr;
    };
    // 4000000 * 8 / 128000 is 250 s. 7752 frames * 1152 samples / 44100 is 202.5, stored as 202.
    // The average uses the unrounded time: 3000000 * 8 / 202.5 s is 118.5 kbit/s, so 119. The
    // stated byte count goes before the real audio size. 1000 frames at 48000 last 24 s, where
    // 385500 bytes give exactly 128.5 and so 129. Times above 65535 s are held at that value, and
    // the largest counts need 64-bit arithmetic on the way.
    const Case cases[] = {
        // Without a frame count: the audio bytes over the bit rate.
        {"4,000,000 bytes at 128 kbit/s", 1, 44100, 128, 4000000, Kind::None, 0, 0, 250, 128, false},
        {"remainder dropped", 1, 44100, 128, 4000127, Kind::None, 0, 0, 250, 128, false},
        {"16,000 bytes", 1, 44100, 128, 16000, Kind::None, 0, 0, 1, 128, false},
        {"15,999 bytes", 1, 44100, 128, 15999, Kind::None, 0, 0, 0, 128, false},
        {"8 kbit/s", 3, 8000, 8, 1000000, Kind::None, 0, 0, 1000, 8, false},
        {"longer than 16 bits hold: the largest value", 3, 8000, 8, 0x7FFFFFFF, Kind::None, 0, 0, 65535, 8, false},
        {"past 4 GiB", 3, 8000, 8, 0x1'0000'0000, Kind::None, 0, 0, 65535, 8, false},
        {"no bit rate", 1, 44100, 0, 4000000, Kind::None, 0, 0, 0, 0, false},
        {"Xing without a frame count", 1, 44100, 128, 4000000, Kind::Xing, 0, 3000000, 250, 128, false},
        // With one: frames x samples per frame over the sample rate.
        {"Xing MPEG-1", 1, 44100, 128, 4000000, Kind::Xing, 7752, 0, 202, 158, true},
        {"Xing MPEG-1 with a byte count", 1, 44100, 128, 4000000, Kind::Xing, 7752, 3000000, 202, 119, true},
        {"Xing MPEG-2: 576 samples", 2, 22050, 32, 500000, Kind::Xing, 6891, 0, 180, 22, true},
        {"Xing MPEG-2.5", 3, 11025, 32, 500000, Kind::Xing, 3446, 0, 180, 22, true},
        {"Info keeps the header's bit rate", 1, 44100, 320, 4000000, Kind::Info, 7752, 3000000, 202, 320, false},
        {"VBRI", 1, 44100, 128, 4000000, Kind::VBRI, 7752, 3000000, 202, 119, true},
        {"a cut file keeps the stated rate", 1, 44100, 128, 1000, Kind::VBRI, 7752, 3000000, 202, 119, true},
        {"half rounds up", 1, 48000, 128, 0, Kind::Xing, 1000, 385500, 24, 129, true},
        {"just below half rounds down", 1, 48000, 128, 0, Kind::Xing, 1000, 385499, 24, 128, true},
        {"an average of 0 keeps the header's", 1, 48000, 128, 0, Kind::Xing, 1000, 1, 24, 128, true},
        {"largest counts", 2, 16000, 8, 0, Kind::Xing, 0xFFFFFFFF, 0xFFFFFFFF, 65535, 8, true},
        {"largest average", 1, 48000, 320, 0, Kind::Xing, 1, 0xFFFFFFFF, 0, 1431655765, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMPEGInfo info;
        info.Version = static_cast<std::uint8_t>(c.version);
        info.Layer = 3;
        info.SampleRate = c.sampleRate;
        // Goes in as the rate of the frame header and comes out as the average, or unchanged when
        // that average rounds to 0.
        info.BitRate = c.bitRate;
        TVBRHeader h;
        h.Type = c.type;
        h.Frames = c.frames;
        h.Bytes = c.bytes;
        h.Version = info.Version;
        SetPlayingTime(info, c.audioBytes, h);
        EXPECT_EQ(info.Duration, c.duration);
        EXPECT_EQ(info.BitRate, c.wantBitRate);
        EXPECT_EQ(info.VBR, c.vbr);
    }
}

TEST(ReadData, VBRFile)
{
    // A Xing frame and 99 frames of 417 bytes, an ID3v1 tag: the header
    // counts 7752 frames (202 s at 44.1 kHz) of 4,000,000 bytes.
    const std::string head = FrameWith(kV1Joint, 417, 36, Xing("Xing", 3, 7752, 4000000));
    // 100 frames of 417 bytes, 41700 in all, far fewer than the 4,000,000 the header states. The
    // expected 158 kbit/s shows that the stated count is used.
    const std::string audio = head + fixtures::Frames(99);
    TempDir dir;
    struct Case { const char* name; std::string bytes; int duration, bitRate; bool vbr; const char* items; };
    // Without a usable header the time is 41700 * 8 / 128000, 2 s after rounding down, and a tag
    // does not count as audio. The last case changes only the mode byte of the first frame to
    // mono. The marker at 36 is then in the wrong place, although the second frame is still joint
    // stereo.
    const Case cases[] = {
        {"Xing", audio + fixtures::Tag("T"), 202, 158, true, "Yes|Yes|158"},
        {"Info", Put(audio, 36, "Info") + fixtures::Tag("T"), 202, 128, false, "No |Yes|128"},
        {"no header", Put(audio, 36, "Nope") + fixtures::Tag("T"), 41700 * 8 / 128000, 128, false, "No |Yes|128"},
        {"the frame's own mode: mono", Put(audio, 3, Bytes(kV1Mono).substr(3)), 41700 * 8 / 128000, 128, false, "No |Yes|128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "v.mp3", c.bytes);
        TMPEGAudio a;
        // Set before the load, so the text checked below is the one the load itself made, with the
        // final duration and bit rate.
        a.Template = "%VBR%|%VD%|%BR,T%";
        ASSERT_EQ(a.setFileName(dir / "v.mp3"), 0);
        EXPECT_EQ(a.Info.Duration, c.duration);
        EXPECT_EQ(a.Info.BitRate, c.bitRate);
        EXPECT_EQ(a.Info.VBR, c.vbr);
        EXPECT_EQ(a.FormattedText, c.items);
        EXPECT_EQ(a.Info.FrameLength, 417); // the confirming header's
    }
}
