// Where TVumeter takes its levels from: the output peak meter of the sound
// system. A source prepares its reading once (Open) and then answers cheap,
// non-blocking reads of the current raw peak of each channel.
#pragma once

#include <array>
#include <cstdint>

namespace vumeter {

// How far Open got. The meter shows a message for the first two; the rest
// fail silently and leave the meter still.
enum class TOpenResult {
    orOpened,     // ready: Read answers from now on
    orNoDevices,  // no sound output to meter at all (no server)
    orNoMixer,    // an output exists but no mixer line for it (no sink)
    orFailed,     // anything later (no monitor, stream refused, timeout)
};

// Raw peak values in the signed 16-bit range of a mixer: -32768 to 32767.
using TPeakValues = std::array<std::int32_t, 2>;

class TPeakSource {
public:
    virtual ~TPeakSource() = default;

    // Releases whatever an earlier Open prepared, then prepares afresh.
    // May take a bounded time (about 2 s at most), during which it handles
    // the window's pending messages (platform::PumpMessages) at least every
    // few tens of milliseconds.
    virtual TOpenResult Open() = 0;
    // Releases the prepared state; Read fails until the next good Open.
    virtual void Close() = 0;
    // Number of channels of the metered line (valid after a good Open).
    virtual int Channels() const = 0;
    // The current peaks of the first two channels (the second only
    // meaningful for a line of two or more channels). False when nothing
    // can be read; `values` is then untouched. Never blocks, never
    // allocates.
    virtual bool Read(TPeakValues& values) = 0;
};

} // namespace vumeter
