/*
 * Works out the duration from the frame count when there is one, otherwise from the audio size and
 * bit rate. All products are formed in 64 bits before dividing.
 */
#include "mpegaudio/PlayingTime.h"

#include <algorithm>
#include <limits>

namespace mpegaudio {

namespace {

// Limits the result to what the 16-bit Duration holds; a negative time becomes 0.
std::uint16_t Seconds(std::int64_t s)
{
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(s, 0, 0xFFFF));
}

} // namespace

int SamplesPerFrame(std::uint8_t version)
{
    return version == 1 ? 1152 : 576;
}

std::uint16_t DurationOf(std::int64_t audioBytes, std::int32_t bitRate)
{
    if (bitRate <= 0)
        return 0;
    // Example: 4000000 bytes at 128 kbit/s are 32000000 / 128000 = 250 seconds.
    return Seconds(audioBytes * 8 / (std::int64_t(bitRate) * 1000));
}

void SetPlayingTime(TMPEGInfo& info, std::int64_t audioBytes, const TVBRHeader& vbr)
{
    info.VBR = false;
    const std::int64_t frames = vbr.Frames;
    if (frames == 0 || info.SampleRate <= 0) {
        info.Duration = DurationOf(audioBytes, info.BitRate);
        return;
    }
    const std::int64_t samples = frames * SamplesPerFrame(vbr.Version);
    info.Duration = Seconds(samples / info.SampleRate);
    // An Info header supplies a frame count too, but BitRate then stays as decoded.
    if (vbr.Type != TVBRHeader::Kind::Xing && vbr.Type != TVBRHeader::Kind::VBRI)
        return;
    info.VBR = true;
    // The average in kbit/s, rounded half up: bytes x 8 over the seconds.
    const std::int64_t bytes = vbr.Bytes != 0 ? std::int64_t(vbr.Bytes) : audioBytes;
    const std::int64_t num = bytes * 8 * info.SampleRate;
    const std::int64_t den = samples * 1000;
    // Example: 5000000 bytes in 10000 MPEG-1 frames at 44100 Hz average 153.125, stored as 153.
    const std::int64_t average = (2 * num + den) / (2 * den);
    if (average > 0)
        info.BitRate = static_cast<std::int32_t>(std::min<std::int64_t>(average, std::numeric_limits<std::int32_t>::max()));
}

} // namespace mpegaudio
