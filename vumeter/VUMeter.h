// TVumeter: reads the current output level of the sound system as two
// peaks, left and right, for the LED meters of the player panel.
//
// OpenMixer prepares the peak source (call it again at any time: it
// releases the previous state and prepares anew); ReadPeaks, cheap enough
// for a timer of the screen's pace, takes the current raw peaks and sets LeftPeak and
// RightPeak to their magnitude divided by 180 (0 to 182; 100 and more is a
// full meter). Until a successful OpenMixer, ReadPeaks changes nothing.
#pragma once

#include "vumeter/PeakSource.h"

#include <cstdint>
#include <memory>

namespace vumeter {

class TVumeter {
public:
    // Meters the given source: the program passes a PulsePeakSource (the
    // default output of PulseAudio, or PipeWire's server for it), tests a
    // FakePeakSource.
    explicit TVumeter(std::unique_ptr<TPeakSource> source);
    ~TVumeter();
    TVumeter(const TVumeter&) = delete;
    TVumeter& operator=(const TVumeter&) = delete;

    // Level of the first channel after the last successful ReadPeaks.
    std::int32_t LeftPeak() const { return FLeftPeak; }
    void setLeftPeak(std::int32_t value) { FLeftPeak = value; }
    // Level of the second channel; updated only for a line of exactly two
    // channels.
    std::int32_t RightPeak() const { return FRightPeak; }
    void setRightPeak(std::int32_t value) { FRightPeak = value; }

    // Prepares reading. Shows "No Wave Devices to open" when there is no
    // sound output, "Unable to get mixer ID" when there is no mixer line for
    // it; later failures are silent (the meter stays still). Takes at most
    // about 2 s, handling the window's messages meanwhile; an OpenMixer
    // called from one of them returns at once and changes nothing.
    void OpenMixer();
    // Updates the peaks from the source; on failure both keep their values.
    // Never blocks, never allocates.
    void ReadPeaks();

private:
    std::unique_ptr<TPeakSource> FSource;
    bool FOpened = false;
    bool FOpening = false;
    int FChannels = 0;
    std::int32_t FLeftPeak = 0;
    std::int32_t FRightPeak = 0;
};

} // namespace vumeter
