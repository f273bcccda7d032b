/*
 * Decodes 32-bit MPEG audio header words into TMPEGInfo records and checks both the fields and the
 * verdict. A record counts as valid only when the header bits are usable and the file length and
 * date are plausible, so LoadedRecord supplies those two before DecodeHeader runs. Rejected words
 * are compared field by field as well, because some of them still leave decoded values behind. The
 * last test pins the lookup tables that give bit rates and display names.
 */
#include "mpegaudio/MPEGHeader.h"

#include <gtest/gtest.h>

using namespace mpegaudio;

namespace {

// Fills just the two file fields that validity depends on; with either left at its default, even a
// perfect header word would be rejected.
TMPEGInfo LoadedRecord(std::int32_t length = 4000000)
{
    TMPEGInfo info;
    info.FileLength = length;
    info.FileDate = 0x5A2C7000; // any nonzero stamp
    return info;
}

} // namespace

TEST(DecodeHeader, Words)
{
    struct Case {
        const char* name;
        std::uint32_t word;
        bool valid;
        int version, layer, bitRate, sampleRate, mode, frameLength;
        bool protection, padding, copyrighted, original;
    };
    const Case cases[] = {
        // The worked example (its playing time: VBRHeaderTest, SetPlayingTime).
        {"v1 L3 128k 44.1k joint", 0xFFFB9064, true, 1, 3, 128, 44100, 1, 417, false, false, false, true},
        {"same, padded", 0xFFFB9264, true, 1, 3, 128, 44100, 1, 418, false, true, false, true},
        {"protection bit clear", 0xFFFA9064, true, 1, 3, 128, 44100, 1, 417, true, false, false, true},
        {"copyright, mono", 0xFFFB90C8, true, 1, 3, 128, 44100, 3, 417, false, false, true, false},
        {"v2 L3 64k 22.05k", 0xFFF380C0, true, 2, 3, 64, 22050, 3, 208, false, false, false, false},
        {"v2 L3 index 5", 0xFFF35000, true, 2, 3, 40, 22050, 0, 130, false, false, false, false},
        {"v2 L3 index 14", 0xFFF3E000, true, 2, 3, 160, 22050, 0, 522, false, false, false, false},
        {"v2 L1 index 14", 0xFFF7E000, true, 2, 1, 256, 22050, 0, 556, false, false, false, false},
        {"v1 L1 32k 32k", 0xFFFF1800, true, 1, 1, 32, 32000, 0, 48, false, false, false, false},
        {"v1 L1 32k 32k padded", 0xFFFF1A00, true, 1, 1, 32, 32000, 0, 52, false, true, false, false},
        {"v1 L2 384k 32k", 0xFFFDE800, true, 1, 2, 384, 32000, 0, 1728, false, false, false, false},
        {"v2.5 L3 8k 8k", 0xFFE31800, true, 3, 3, 8, 8000, 0, 72, false, false, false, false},
        {"v2.5 L2 160k 11.025k", 0xFFE5E000, true, 3, 2, 160, 11025, 0, 2089, false, false, false, false},
        {"bit-rate index 0 (free format)", 0xFFFB0064, false, 1, 3, 0, 44100, 1, 0, false, false, false, true},
        {"bit-rate index 15", 0xFFFBF064, false, 1, 3, 0, 44100, 1, 0, false, false, false, true},
        {"sample-rate index 3", 0xFFFB9C64, false, 1, 3, 128, 0, 1, 0, false, false, false, true},
        {"version bits 01", 0xFFEB9064, false, 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"layer bits 00", 0xFFF99064, false, 1, 0, 0, 44100, 1, 0, false, false, false, true},
        {"sync incomplete", 0xFFDB9064, false, 0, 0, 0, 0, 0, 0, false, false, false, false},
        {"sync in the wrong byte", 0x7FFB9064, false, 0, 0, 0, 0, 0, 0, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMPEGInfo info = LoadedRecord();
        EXPECT_EQ(DecodeHeader(c.word, info), c.valid);
        EXPECT_EQ(info.Version, c.version);
        EXPECT_EQ(info.Layer, c.layer);
        EXPECT_EQ(info.BitRate, c.bitRate);
        EXPECT_EQ(info.SampleRate, c.sampleRate);
        EXPECT_EQ(info.FrameLength, c.frameLength);
        EXPECT_EQ(info.ErrorProtection, c.protection);
        EXPECT_EQ(info.Padding, c.padding);
        // Version 0 marks a word with bad sync or reserved version bits; the mode and flag columns
        // of those rows are fillers and are not compared.
        if (c.version != 0) {
            EXPECT_EQ(info.Mode, c.mode);
            EXPECT_EQ(info.Copyrighted, c.copyrighted);
            EXPECT_EQ(info.Original, c.original);
        }
    }
}

TEST(DecodeHeader, ValidityNeedsALoadedFile)
{
    TMPEGInfo info = LoadedRecord();
    EXPECT_TRUE(DecodeHeader(0xFFFB9064, info));
    // IsValid judges the record as it stands now, so clearing the date undoes an earlier success.
    info.FileDate = 0;
    EXPECT_FALSE(IsValid(info));
    // Length 5 fails and 6 passes with the same word, which pins the lower limit.
    info = LoadedRecord(5);
    EXPECT_FALSE(DecodeHeader(0xFFFB9064, info));
    info = LoadedRecord(6);
    EXPECT_TRUE(DecodeHeader(0xFFFB9064, info));
    EXPECT_FALSE(IsValid(TMPEGInfo{}));
}

TEST(Tables, BitRatesShareColumnsForVersionTwoAndTwoFive)
{
    // The indexes are version, layer and bit-rate index, with version 3 standing for MPEG-2.5.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(BitRates[2][2][i], BitRates[2][3][i]);
        EXPECT_EQ(BitRates[3][1][i], BitRates[2][1][i]);
        EXPECT_EQ(BitRates[3][2][i], BitRates[2][2][i]);
        EXPECT_EQ(BitRates[3][3][i], BitRates[2][3][i]);
    }
    EXPECT_EQ(BitRates[1][1][14], 448);
    EXPECT_EQ(BitRates[1][2][13], 320);
    EXPECT_EQ(BitRates[1][3][1], 32);
    EXPECT_EQ(VersionNames[3], "2.5");
    EXPECT_EQ(LayerNames[1], "I");
    EXPECT_EQ(ModeNames[3], "Single-Channel");
}
