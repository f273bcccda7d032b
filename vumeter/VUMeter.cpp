#include "vumeter/VUMeter.h"

#include "platform/Dialogs.h"

#include <cstdlib>

namespace vumeter {

namespace {

// Magnitude of a raw value divided by 180, truncated. Widened first so even
// a value outside the 16-bit range has a magnitude.
std::int32_t Level(std::int32_t raw)
{
    return static_cast<std::int32_t>(std::llabs(static_cast<long long>(raw)) / 180);
}

} // namespace

TVumeter::TVumeter(std::unique_ptr<TPeakSource> source) : FSource(std::move(source)) {}

TVumeter::~TVumeter() = default;

void TVumeter::OpenMixer()
{
    if (FOpening) return;  // called from the messages the open handles
    FOpened = false;
    FChannels = 0;
    if (!FSource) return;
    FOpening = true;
    const TOpenResult result = FSource->Open();
    FOpening = false;
    switch (result) {
    case TOpenResult::orOpened:
        FOpened = true;
        FChannels = FSource->Channels();
        break;
    case TOpenResult::orNoDevices:
        platform::ShowMessage("No Wave Devices to open");
        break;
    case TOpenResult::orNoMixer:
        platform::ShowMessage("Unable to get mixer ID");
        break;
    case TOpenResult::orFailed:
        break;
    }
}

void TVumeter::ReadPeaks()
{
    if (!FOpened) return;
    TPeakValues values{0, 0};
    if (!FSource->Read(values)) return;
    FLeftPeak = Level(values[0]);
    if (FChannels == 2) FRightPeak = Level(values[1]);
}

} // namespace vumeter
