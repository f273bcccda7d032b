// The peak source of a Linux desktop: PulseAudio (or PipeWire's PulseAudio
// server). Open connects to the server, finds the default sink and records
// from its monitor a two-channel float stream with peak detection, one
// frame per fragment, so each frame that arrives is the peak of the output
// over the last 1/25 s. Read drives the connection from the caller's thread
// with non-blocking iterations of its own main loop and answers the largest
// peak that arrived since the previous read, scaled to the 16-bit range.
#pragma once

#include "vumeter/PeakSource.h"

#include <chrono>
#include <string>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_sink_info;

namespace vumeter {

class PulsePeakSource : public TPeakSource {
public:
    // Frames per second of the peak stream: at least one frame for each
    // tick of a meter that reads 20 times a second, each the peak of the
    // last 40 ms.
    static constexpr unsigned PeakRate = 25;

    // `timeout` bounds the whole of Open (connecting, the sink look-up and
    // the stream set-up): a frozen server otherwise answers nothing for
    // half a minute.
    explicit PulsePeakSource(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~PulsePeakSource() override;
    PulsePeakSource(const PulsePeakSource&) = delete;
    PulsePeakSource& operator=(const PulsePeakSource&) = delete;

    // orNoDevices: no server answers (not running, refused, timed out);
    // orNoMixer: the server has no default sink; orFailed: the monitor
    // stream could not be set up.
    TOpenResult Open() override;
    void Close() override;
    int Channels() const override;
    bool Read(TPeakValues& values) override;

    // The monitor source recorded from (empty when not open).
    const std::string& MonitorSource() const { return FMonitor; }

private:
    template <class Done>
    bool Wait(Done done, std::chrono::steady_clock::time_point deadline);
    bool ContextReady() const;
    bool StreamReady() const;
    TOpenResult Connect(std::chrono::steady_clock::time_point deadline);
    TOpenResult FindMonitor(std::chrono::steady_clock::time_point deadline);
    TOpenResult StartStream(std::chrono::steady_clock::time_point deadline);
    void TakeFrames();

    static void ServerInfoCallback(pa_context*, const pa_server_info* info, void* self);
    static void SinkInfoCallback(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void ReadCallback(pa_stream* stream, std::size_t length, void* self);

    std::chrono::milliseconds FTimeout;
    pa_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;

    // Look-up state of Open.
    bool FQueryDone = false;
    bool FQueryFailed = false;
    std::string FDefaultSink;
    std::string FMonitor;

    // Largest magnitude per channel since the last Read, and the last one
    // answered (kept while no new frame has come in).
    float FPending[2] = {0, 0};
    bool FHavePending = false;
    TPeakValues FCurrent{0, 0};
};

} // namespace vumeter
