/*
 * Finds a stream's frame and byte counts by decoding the frame header, looking for Xing or Info at
 * the place it implies, then for VBRI. Reads go through Bytes and WordAt, so the scan buffer does
 * not move.
 */
#include "mpegaudio/VBRHeader.h"

#include "mpegaudio/MPEGHeader.h"

#include <cstring>

namespace mpegaudio {

namespace {

constexpr std::uint8_t kSingleChannel = 3;
constexpr std::uint32_t kHasFrames = 0x1, kHasBytes = 0x2;

bool MarkerAt(ScanBuffer& in, std::int64_t pos, const char* marker)
{
    unsigned char b[4];
    return in.Bytes(pos, 4, b) && std::memcmp(b, marker, 4) == 0;
}

} // namespace

int XingOffset(std::uint8_t version, std::uint8_t mode)
{
    const bool mono = mode == kSingleChannel;
    // MPEG-1 stereo gives 36, which equals VBRIOffset, so there only the marker text tells the
    // kinds apart.
    if (version == 1)
        return 4 + (mono ? 17 : 32);
    return 4 + (mono ? 9 : 17);
}

TVBRHeader ReadVBRHeader(ScanBuffer& in, std::int64_t framePos)
{
    TVBRHeader h;
    std::uint32_t word = 0;
    TMPEGInfo frame;
    if (!in.WordAt(framePos, word))
        return h;
    DecodeHeader(word, frame);
    if (frame.Layer != 3 || frame.Version == 0)
        return h;
    h.Version = frame.Version;

    const std::int64_t xing = framePos + XingOffset(frame.Version, frame.Mode);
    const bool isXing = MarkerAt(in, xing, "Xing");
    if (isXing || MarkerAt(in, xing, "Info")) {
        h.Type = isXing ? TVBRHeader::Kind::Xing : TVBRHeader::Kind::Info;
        std::uint32_t flags = 0;
        // Without a frame count the kind is still reported, with both counts 0.
        if (!in.WordAt(xing + 4, flags) || !(flags & kHasFrames) || !in.WordAt(xing + 8, h.Frames))
            return h;
        // Offset 12 holds only because the frame count, required above, fills offset 8.
        if (!(flags & kHasBytes) || !in.WordAt(xing + 12, h.Bytes))
            h.Bytes = 0;
        return h;
    }

    const std::int64_t vbri = framePos + VBRIOffset;
    if (MarkerAt(in, vbri, "VBRI")) {
        h.Type = TVBRHeader::Kind::VBRI;
        // Version, delay and quality (2 bytes each) come first.
        if (!in.WordAt(vbri + 10, h.Bytes) || !in.WordAt(vbri + 14, h.Frames)) {
            // One count without the other is discarded.
            h.Bytes = h.Frames = 0;
        }
    }
    return h;
}

} // namespace mpegaudio
