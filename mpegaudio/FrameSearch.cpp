#include "mpegaudio/FrameSearch.h"

#include "mpegaudio/MPEGHeader.h"
#include "platform/Pump.h"

#include <algorithm>

namespace mpegaudio {

namespace {

// Messages are pumped whenever the read position reaches a multiple of this.
constexpr std::int64_t kPumpInterval = 300;

// Enough for the longest frame (MPEG-2.5 Layer II at 160 kbit/s and 8 kHz,
// 2881 bytes) and the header after it.
constexpr std::size_t kLookAhead = 2885;

// One pump for every multiple of the interval in (from, to].
void PumpPassed(std::int64_t from, std::int64_t to)
{
    for (std::int64_t n = to / kPumpInterval - from / kPumpInterval; n > 0; --n)
        platform::PumpMessages();
}

void Reject(TMPEGInfo& info)
{
    ClearStreamFields(info);
    info.Duration = 0;
}

bool CannotStartHeader(std::uint32_t lowBytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (((lowBytes >> (8 * i)) & 0xFF) == 0xFF)
            return false;
    return true;
}

} // namespace

std::int64_t FindFirstFrame(platform::File& file, std::int64_t fileLength, std::int32_t searchLimit, TMPEGInfo& info)
{
    ScanBuffer in(file, fileLength);
    return FindFirstFrame(in, 0, searchLimit, info);
}

std::int64_t FindFirstFrame(ScanBuffer& in, std::int64_t start, std::int32_t searchLimit, TMPEGInfo& info)
{
    const std::int64_t fileLength = in.End();
    const std::int64_t none = fileLength + 1;
    const std::int64_t limit = std::max<std::int32_t>(searchLimit, 0);
    auto pastLimit = [&](std::int64_t pos) { return limit != 0 && pos > limit; };

    // The first candidate, its frame and the confirming header come in one read.
    in.Reserve(start, kLookAhead);
    std::int64_t pos = start; // the read position
    for (;;) {
        // 1. The next four bytes as the candidate.
        std::uint32_t word = 0;
        if (!in.WordAt(pos, word))
            break;
        pos += 4;

        // 2. Every byte offset in turn, until a header decodes as valid.
        while (!DecodeHeader(word, info)) {
            if (pos >= in.End() || pastLimit(pos))
                break;
            // No header starts at a byte other than 0xFF: when none of the
            // three bytes still in the word is one, go straight to the next
            // 0xFF. The skipped positions count for the pump all the same.
            if (CannotStartHeader(word, 3)) {
                const std::int64_t stop = limit != 0 ? std::min(in.End(), limit + 1) : in.End();
                const std::int64_t next = in.NextFF(pos, stop);
                if (next > pos) {
                    PumpPassed(pos, next);
                    pos = next;
                    word = 0; // the skipped bytes hold no 0xFF
                    continue;
                }
            }
            unsigned char byte;
            if (!in.ByteAt(pos, byte))
                break;
            word = (word << 8) | byte;
            ++pos;
            if (pos % kPumpInterval == 0)
                platform::PumpMessages();
        }

        // 3. The candidate starts four bytes before the read position.
        const std::int64_t first = pos - 4;
        // 4. Room for the frame in the file.
        const std::int64_t room = fileLength - first - info.FrameLength + 2 * (info.ErrorProtection ? 1 : 0);
        if (IsValid(info) && room > 0) {
            // 5. Confirmation by the header one frame length on.
            std::uint32_t next = 0;
            if (in.WordAt(first + info.FrameLength, next) && DecodeHeader(next, info))
                return first;
            // 6. Rejected: the search goes on at the following byte.
            Reject(info);
            pos = first + 1;
        } else {
            // 7. Rejected: the next candidate starts after these four bytes.
            Reject(info);
        }
        // 8. Go on while data and the limit allow.
        if (pos >= in.End() || pastLimit(pos))
            break;
    }
    Reject(info);
    return none;
}

} // namespace mpegaudio
