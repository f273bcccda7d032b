#include "vumeter/PulsePeakSource.h"

#include "platform/Dialogs.h"
#include "platform/Pump.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vumeter {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int StreamChannels = 2;

// Longest wait for the server in one go while opening: in between, the
// window's pending messages are handled, so a slow or frozen server never
// holds the window for longer.
constexpr auto MaxPollSlice = std::chrono::milliseconds(20);

// Upper bound of main-loop iterations one Read runs: enough to drain what
// arrived in a tick, never a loop without end against a chatty server.
constexpr int MaxIterationsPerRead = 32;

// A float peak (1.0 = full scale) in the signed 16-bit range of a mixer.
std::int32_t ToRaw(float peak)
{
    float scaled = std::fabs(peak) * 32768.0f;
    if (!(scaled >= 0.0f)) return 0;  // NaN
    if (scaled >= 32767.0f) return 32767;
    return static_cast<std::int32_t>(std::lround(scaled));
}

} // namespace

PulsePeakSource::PulsePeakSource(std::chrono::milliseconds timeout) : FTimeout(timeout) {}

PulsePeakSource::~PulsePeakSource() { Close(); }

void PulsePeakSource::Close()
{
    if (FStream) {
        pa_stream_set_read_callback(FStream, nullptr, nullptr);
        pa_stream_disconnect(FStream);
        pa_stream_unref(FStream);
        FStream = nullptr;
    }
    if (FContext) {
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
        FContext = nullptr;
    }
    if (FLoop) {
        pa_mainloop_free(FLoop);
        FLoop = nullptr;
    }
    FDefaultSink.clear();
    FMonitor.clear();
    FPending[0] = FPending[1] = 0;
    FHavePending = false;
    FCurrent = {0, 0};
}

int PulsePeakSource::Channels() const { return FStream ? StreamChannels : 0; }

bool PulsePeakSource::ContextReady() const
{
    return FContext && pa_context_get_state(FContext) == PA_CONTEXT_READY;
}

bool PulsePeakSource::StreamReady() const
{
    return FStream && pa_stream_get_state(FStream) == PA_STREAM_READY;
}

// Runs the main loop until `done` holds or the deadline passes; each poll
// waits at most for what is left of the time, and at most MaxPollSlice,
// after which the window's pending messages are handled.
template <class Done>
bool PulsePeakSource::Wait(Done done, Clock::time_point deadline)
{
    while (!done()) {
        auto now = Clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(std::min(deadline - now, Clock::duration(MaxPollSlice)))
                        .count() + 1;
        if (pa_mainloop_prepare(FLoop, static_cast<int>(std::min<long long>(left, INT_MAX))) < 0) return false;
        if (pa_mainloop_poll(FLoop) < 0) return false;
        if (pa_mainloop_dispatch(FLoop) < 0) return false;
        if (!done()) platform::PumpMessages();
    }
    return true;
}

TOpenResult PulsePeakSource::Open()
{
    Close();
    auto deadline = Clock::now() + FTimeout;
    TOpenResult result = Connect(deadline);
    if (result == TOpenResult::orOpened) result = FindMonitor(deadline);
    if (result == TOpenResult::orOpened) result = StartStream(deadline);
    if (result != TOpenResult::orOpened) Close();
    return result;
}

TOpenResult PulsePeakSource::Connect(Clock::time_point deadline)
{
    FLoop = pa_mainloop_new();
    if (!FLoop) return TOpenResult::orNoDevices;
    const std::string& title = platform::ApplicationTitle();
    FContext = pa_context_new(pa_mainloop_get_api(FLoop), title.empty() ? "Trackmill" : title.c_str());
    if (!FContext) return TOpenResult::orNoDevices;
    // A level meter never starts a sound server of its own.
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return TOpenResult::orNoDevices;
    bool settled = Wait(
        [this] {
            auto state = pa_context_get_state(FContext);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        deadline);
    return settled && ContextReady() ? TOpenResult::orOpened : TOpenResult::orNoDevices;
}

void PulsePeakSource::ServerInfoCallback(pa_context*, const pa_server_info* info, void* self)
{
    auto* source = static_cast<PulsePeakSource*>(self);
    if (info && info->default_sink_name) source->FDefaultSink = info->default_sink_name;
    source->FQueryDone = true;
}

void PulsePeakSource::SinkInfoCallback(pa_context*, const pa_sink_info* info, int eol, void* self)
{
    auto* source = static_cast<PulsePeakSource*>(self);
    if (eol != 0) {
        if (eol < 0) source->FQueryFailed = true;
        source->FQueryDone = true;
        return;
    }
    if (info && info->monitor_source_name) source->FMonitor = info->monitor_source_name;
}

TOpenResult PulsePeakSource::FindMonitor(Clock::time_point deadline)
{
    auto finished = [this] { return FQueryDone || !ContextReady(); };

    // The default sink, by name, from the server's info.
    FQueryDone = FQueryFailed = false;
    pa_operation* op = pa_context_get_server_info(FContext, &PulsePeakSource::ServerInfoCallback, this);
    if (!op) return TOpenResult::orNoMixer;
    bool answered = Wait(finished, deadline) && FQueryDone;
    pa_operation_cancel(op);
    pa_operation_unref(op);
    if (!answered || FDefaultSink.empty()) return TOpenResult::orNoMixer;

    // Its monitor source, from the sink's own info.
    FQueryDone = FQueryFailed = false;
    op = pa_context_get_sink_info_by_name(FContext, FDefaultSink.c_str(), &PulsePeakSource::SinkInfoCallback,
                                          this);
    if (!op) return TOpenResult::orNoMixer;
    answered = Wait(finished, deadline) && FQueryDone && !FQueryFailed;
    pa_operation_cancel(op);
    pa_operation_unref(op);
    if (!answered) return TOpenResult::orNoMixer;
    return FMonitor.empty() ? TOpenResult::orFailed : TOpenResult::orOpened;
}

TOpenResult PulsePeakSource::StartStream(Clock::time_point deadline)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = PeakRate;
    spec.channels = StreamChannels;
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    FStream = pa_stream_new(FContext, "Peak meter", &spec, &map);
    if (!FStream) return TOpenResult::orFailed;
    pa_stream_set_read_callback(FStream, &PulsePeakSource::ReadCallback, this);

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_frame_size(&spec));  // one frame per fragment
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                                PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(FStream, FMonitor.c_str(), &attr, flags) < 0) return TOpenResult::orFailed;
    bool settled = Wait(
        [this] {
            auto state = pa_stream_get_state(FStream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state) || !ContextReady();
        },
        deadline);
    return settled && StreamReady() ? TOpenResult::orOpened : TOpenResult::orFailed;
}

void PulsePeakSource::ReadCallback(pa_stream*, std::size_t, void* self)
{
    static_cast<PulsePeakSource*>(self)->TakeFrames();
}

// Takes every fragment the stream holds and keeps the largest magnitude of
// each channel. Reads the server's buffer in place (no copy, no allocation).
void PulsePeakSource::TakeFrames()
{
    constexpr std::size_t frameBytes = StreamChannels * sizeof(float);
    for (;;) {
        const void* data = nullptr;
        std::size_t length = 0;
        if (pa_stream_peek(FStream, &data, &length) < 0 || length == 0) return;
        if (data) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (std::size_t at = 0; at + frameBytes <= length; at += frameBytes) {
                float frame[StreamChannels];
                std::copy_n(bytes + at, frameBytes, reinterpret_cast<unsigned char*>(frame));
                for (int c = 0; c < StreamChannels; ++c) {
                    float magnitude = std::fabs(frame[c]);
                    if (!FHavePending || magnitude > FPending[c]) FPending[c] = magnitude;
                }
                FHavePending = true;
            }
        }
        pa_stream_drop(FStream);  // also skips a hole (data == nullptr)
    }
}

bool PulsePeakSource::Read(TPeakValues& values)
{
    if (!FStream) return false;
    int iterations = 0;
    while (iterations++ < MaxIterationsPerRead && pa_mainloop_iterate(FLoop, 0, nullptr) > 0) {
    }
    if (!ContextReady() || !StreamReady()) return false;
    if (FHavePending) {
        FCurrent = {ToRaw(FPending[0]), ToRaw(FPending[1])};
        FHavePending = false;
    }
    values = FCurrent;
    return true;
}

} // namespace vumeter
