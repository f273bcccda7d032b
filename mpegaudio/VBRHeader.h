// The header an encoder writes into the first frame of a Layer III stream
// to give the whole stream's frame count (and byte count): Xing, written as
// "Xing" for a variable and "Info" for a constant bit rate, and VBRI.
//
// Xing/Info: at 4 + the side-information size after the frame's start
// (MPEG-1: 32, mono 17; MPEG-2 and 2.5: 17, mono 9), the marker, 4 flag
// bytes, then, as the flags say, the frame count (0x1) and the byte count
// (0x2), each 4 bytes big-endian. VBRI: at 36 after the frame's start,
// "VBRI", version, delay and quality (2 bytes each), byte count and frame
// count (4 bytes each), all big-endian. VBRI is looked for only where no
// Xing or Info marker stands.
#pragma once

#include "mpegaudio/ScanBuffer.h"

#include <cstdint>

namespace mpegaudio {

struct TVBRHeader {
    enum class Kind { None, Xing, Info, VBRI };
    Kind Type = Kind::None;
    std::uint32_t Frames = 0; // 0: not given
    std::uint32_t Bytes = 0;  // 0: not given
    std::uint8_t Version = 0; // of the frame that holds it
};

// Offset of the Xing/Info marker after the frame's start, by the frame's
// Version and Mode.
int XingOffset(std::uint8_t version, std::uint8_t mode);
constexpr int VBRIOffset = 36;

// The header in the frame at `framePos` (when that frame is Layer III).
// Its bytes need only lie within the file; they may run past the frame.
TVBRHeader ReadVBRHeader(ScanBuffer& in, std::int64_t framePos);

} // namespace mpegaudio
