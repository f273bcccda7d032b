// MPEG audio frame headers (MPEG-1, MPEG-2 and MPEG-2.5, Layers I to III):
// the name and value tables, the decoder of one four-byte header word and
// the rule that says whether a decoded record is usable.
#pragma once

#include "mpegaudio/MPEGInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace mpegaudio {

// Texts by Version code 0..3: "Unknown", "1.0", "2.0", "2.5".
extern const std::array<std::string_view, 4> VersionNames;
// Texts by Layer code 0..3: "Unknown", "I", "II", "III".
extern const std::array<std::string_view, 4> LayerNames;
// Texts by Mode 0..3: "Stereo", "Joint-Stereo", "Dual-Channel", "Single-Channel".
extern const std::array<std::string_view, 4> ModeNames;

// Samples per second by [Version][sample-rate index]; row 0 (unknown) is 0.
extern const std::int32_t SampleRates[4][4];
// Kilobits per second by [Version][Layer][bit-rate index]; version 0 and
// layer 0 rows are 0.
extern const std::int32_t BitRates[4][4][16];

// Decodes the header word (first file byte most significant) into the
// stream fields of `info`; returns IsValid(info). Reads info.FileLength and
// info.FileDate. The playing time is the reader's (PlayingTime.h): it needs
// the tags around the audio and the frame count of a VBR header.
bool DecodeHeader(std::uint32_t word, TMPEGInfo& info);

// The validity rule: FileLength > 5, Version, Layer, FileDate, BitRate and
// SampleRate all nonzero (positive). A reset record is never valid.
bool IsValid(const TMPEGInfo& info);

// Sets every stream field to 0 (Duration and VBR are left to the caller).
void ClearStreamFields(TMPEGInfo& info);

} // namespace mpegaudio
