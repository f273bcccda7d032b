// The search for the first usable frame of an open file: every byte offset
// is tried in ascending order; a header that decodes as valid, whose frame
// fits in the file and that is followed exactly one frame length later by a
// second valid header, is accepted. The record then holds the values of the
// second (confirming) header.
//
// Reading goes through an aligned buffer; runs of bytes that cannot start a
// header (no 0xFF) are skipped at once, but platform::PumpMessages() is still
// called once for every multiple of 300 the read position passes in the scan.
#pragma once

#include "mpegaudio/MPEGInfo.h"
#include "mpegaudio/ScanBuffer.h"
#include "platform/File.h"

#include <cstdint>

namespace mpegaudio {

// `file` is open for reading; info.FileLength and info.FileDate are set and
// `fileLength` is the true size (the record's field is clamped to 32 bits).
// searchLimit: 0 = no limit, otherwise the read position past which the scan
// stops (the last candidate starts at searchLimit - 3).
// Returns the offset of the accepted first header, or fileLength + 1 when
// none was accepted (stream fields then 0). Read errors raise
// platform::EInOutError.
std::int64_t FindFirstFrame(platform::File& file, std::int64_t fileLength,
                            std::int32_t searchLimit, TMPEGInfo& info);

// The same search through the reader's buffer, from offset `start` (the end
// of the tags before the audio): the candidate at `start` is always tried,
// even when it lies past searchLimit, which stays an offset from the start
// of the file. The positions before `start` are neither read nor counted
// for the pump.
std::int64_t FindFirstFrame(ScanBuffer& in, std::int64_t start, std::int32_t searchLimit, TMPEGInfo& info);

} // namespace mpegaudio
