/*
 * Turns a four-byte frame header into stream fields by shifting out bit groups and looking them up
 * in tables. Reserved codes map to 0 in those tables, and IsValid rejects a record with such a
 * zero, so decoding needs few checks of its own. FileLength and FileDate must be set before
 * DecodeHeader, because the verdict depends on them as well.
 */
#include "mpegaudio/MPEGHeader.h"

namespace mpegaudio {

const std::array<std::string_view, 4> VersionNames = {"Unknown", "1.0", "2.0", "2.5"};
const std::array<std::string_view, 4> LayerNames = {"Unknown", "I", "II", "III"};
const std::array<std::string_view, 4> ModeNames = {"Stereo", "Joint-Stereo", "Dual-Channel", "Single-Channel"};

const std::int32_t SampleRates[4][4] = {
    {0, 0, 0, 0},
    {44100, 48000, 32000, 0}, // MPEG 1.0
    {22050, 24000, 16000, 0}, // MPEG 2.0
    {11025, 12000, 8000, 0},  // MPEG 2.5
};

namespace {
// Version code by header bits 20-19, Layer code by bits 18-17.
constexpr std::uint8_t kVersionOfBits[4] = {3, 0, 2, 1};
// The header numbers layers backwards: bits 3 mean Layer I, bits 1 Layer III, and 0 is reserved.
constexpr std::uint8_t kLayerOfBits[4] = {0, 3, 2, 1};
} // namespace

// Versions 2.0 and 2.5 share one set of columns; for them Layers II and III
// share one column.
const std::int32_t BitRates[4][4][16] = {
    {{0}, {0}, {0}, {0}},
    {{0}, {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0}, {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0}, {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// FileLength and FileDate are left alone because IsValid reads them after decoding.
void ClearStreamFields(TMPEGInfo& info)
{
    info.Version = 0;
    info.Layer = 0;
    info.SampleRate = 0;
    info.BitRate = 0;
    info.Mode = 0;
    info.Copyrighted = false;
    info.Original = false;
    info.ErrorProtection = false;
    info.Padding = false;
    info.FrameLength = 0;
}

bool IsValid(const TMPEGInfo& info)
{
    return info.FileLength > 5 && info.Version != 0 && info.Layer != 0 && info.FileDate != 0
        && info.BitRate > 0 && info.SampleRate > 0;
}

// Example: 0xFFFB9064 has version bits 3 (MPEG 1.0), layer bits 1 (Layer III), bit-rate index 9
// (128) and sample-rate index 0 (44100), giving a FrameLength of 417.
bool DecodeHeader(std::uint32_t word, TMPEGInfo& info)
{
    ClearStreamFields(info);
    // The top eleven bits are the frame sync and must all be set.
    if ((word & 0xFFE00000u) != 0xFFE00000u)
        return false;
    info.Version = kVersionOfBits[(word >> 19) & 3];
    if (info.Version == 0)
        return IsValid(info);
    info.Layer = kLayerOfBits[(word >> 17) & 3];
    info.SampleRate = SampleRates[info.Version][(word >> 10) & 3];
    // The bit is inverted: 0 means that a checksum follows the header.
    info.ErrorProtection = ((word >> 16) & 1) == 0;
    info.Copyrighted = ((word >> 3) & 1) != 0;
    info.Original = ((word >> 2) & 1) != 0;
    info.Mode = static_cast<std::uint8_t>((word >> 6) & 3);
    info.Padding = ((word >> 9) & 1) != 0;
    if (info.Layer != 0)
        info.BitRate = BitRates[info.Version][info.Layer][(word >> 12) & 15];

    // Keeps the divisions below from dividing by zero for the reserved sample-rate index 3.
    if (info.SampleRate > 0) {
        const int pad = info.Padding ? 1 : 0;
        const double rate = info.SampleRate;
        std::int64_t length;
        if (info.Layer == 1)
            length = (static_cast<std::int64_t>(info.BitRate * 12000.0 / rate) + pad) * 4;
        else if (info.Layer == 2 || (info.Layer == 3 && info.Version == 1))
            length = static_cast<std::int64_t>(info.BitRate * 144000.0 / rate) + pad;
        else if (info.Layer == 3)
            length = static_cast<std::int64_t>(info.BitRate * 72000.0 / rate) + pad;
        else
            length = 0; // layer 0: no bit rate, never valid
        // Fits 16 bits: the largest table result is 2881, for Layer II at 160 kbit/s and 8000 Hz
        // with padding.
        info.FrameLength = static_cast<std::uint16_t>(length);
    }
    return IsValid(info);
}

} // namespace mpegaudio
