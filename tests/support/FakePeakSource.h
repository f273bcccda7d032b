// A peak source for tests: the test sets what Open answers, the channel
// count and the raw values, and can make reads fail. Keep a raw pointer to
// it after handing it to TVumeter (which owns it):
//
//   auto fake = std::make_unique<vumeter::FakePeakSource>();
//   auto* peaks = fake.get();
//   vumeter::TVumeter meter(std::move(fake));
//   peaks->Values = {18000, -900};
#pragma once

#include "vumeter/PeakSource.h"

namespace vumeter {

class FakePeakSource : public TPeakSource {
public:
    // What the next Open answers.
    TOpenResult OpenResult = TOpenResult::orOpened;
    // Channel count of the line once opened.
    int ChannelCount = 2;
    // Raw values the next reads answer (first and second channel).
    TPeakValues Values{0, 0};
    // When true, reads fail even though the source is open.
    bool ReadFails = false;

    // What happened so far.
    int OpenCount = 0;
    int CloseCount = 0;
    int ReadCount = 0;
    bool IsOpen = false;

    TOpenResult Open() override
    {
        Close();
        ++OpenCount;
        IsOpen = OpenResult == TOpenResult::orOpened;
        return OpenResult;
    }
    void Close() override
    {
        if (IsOpen) ++CloseCount;
        IsOpen = false;
    }
    int Channels() const override { return IsOpen ? ChannelCount : 0; }
    bool Read(TPeakValues& values) override
    {
        ++ReadCount;
        if (!IsOpen || ReadFails) return false;
        values = Values;
        return true;
    }
};

} // namespace vumeter
