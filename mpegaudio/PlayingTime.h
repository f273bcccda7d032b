// The playing time and bit rate of an accepted stream. Without a frame count
// the time is the audio's bytes (the file without its tags) over the bit
// rate of the record; with a frame count from a Xing, Info or VBRI header it
// is frames x samples per frame over the sample rate, and for a "Xing" or
// VBRI header (a variable bit rate) BitRate becomes the stream's average.
#pragma once

#include "mpegaudio/MPEGInfo.h"
#include "mpegaudio/VBRHeader.h"

#include <cstdint>

namespace mpegaudio {

// Samples in one Layer III frame: 1152 for MPEG-1, 576 for MPEG-2 and 2.5.
int SamplesPerFrame(std::uint8_t version);

// Whole seconds of `audioBytes` at `bitRate` kbit/s, 0 without a bit rate,
// at most 65535.
std::uint16_t DurationOf(std::int64_t audioBytes, std::int32_t bitRate);

// Sets Duration, BitRate and VBR of a record that holds an accepted stream
// (BitRate and SampleRate of the confirming header); `vbr` is the header of
// the stream's first frame, samples per frame by that frame's version.
void SetPlayingTime(TMPEGInfo& info, std::int64_t audioBytes, const TVBRHeader& vbr);

} // namespace mpegaudio
