// The play-position query of the meter tick against real players on a
// private session bus (Xvfb, openbox, Audacious playing a file with SDL's
// dummy output; an MPRIS 2 test player):
//  - BM_Position/<player>: one TMP3Remote::GetPosition through the player link;
//  - BM_RawDBusCall/<player>: the same question as one bare QDBus method call,
//    the floor any D-Bus remote pays (the peer of the figures);
//  - BM_TickPositionPart: GetPosition + FormatMilliseconds, as one tick does;
//  - BM_TickPositionPartAt100Hz: one second of ticks, 10 ms apart; counters:
//    cpu_share_percent = CPU of this process over wall time, and
//    with_bus_and_player_percent adding the bus daemon's and the player's CPU.
#include "BusOracle.h"
#include "PlayerSession.h"

#include "platform/MimeApps.h"
#include "remote/DBusPlayerLink.h"
#include "remote/MP3Remote.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace playertest;

namespace {

const QString AudaciousName = QStringLiteral("org.atheme.audacious");
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.trackmilltest");

// CPU time of all threads of a process, in ns (scheduler statistics).
std::uint64_t ProcessCpuNs(pid_t pid)
{
    // Adds up the first schedstat field, time spent on the CPU, of each thread listed now. A
    // thread that ends between readdir and fopen adds nothing, and an unknown pid gives 0.
    std::uint64_t total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            if (FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r")) {
                unsigned long long ns = 0;
                if (std::fscanf(f, "%llu", &ns) == 1)
                    total += ns;
                std::fclose(f);
            }
        }
        closedir(d);
    }
    return total;
}

// The players, the bus session and both remotes the benchmarks share. Setup never throws: the
// first failure leaves its text in Error and ends the constructor, and Ready turns that text into
// a skipped benchmark.
struct Fixture {
    Fixture() : session(true), app(argc, argv)
    {
        if (!session.Ok) {
            Error = session.Error;
            return;
        }
        // Set before the player starts, because a child process gets its environment at launch.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audacious.Start({"audacious"}, session.Path("audacious.log"));
        mpris.Start({FAKE_MPRIS_PLAYER}, session.Path("mpris.log"));
        auto aud = [](const char* m, const QVariantList& a = {}) {
            return Ask(AudaciousName, "/org/atheme/audacious", AudaciousName, m, a);
        };
        // Both players must be up: Audacious has to answer a call, while for the MPRIS player an
        // owned bus name is enough.
        if (!WaitUntil([&] { return aud("Version").isValid() && HasOwner(MprisName); }, 10000, Pump)) {
            Error = "players did not come up";
            return;
        }
        // Repeats the enable request on each poll until the plugin reports itself enabled. The
        // outcome is not checked here; without sound output the last wait of this constructor is
        // what reports it.
        WaitUntil([&] { aud("PluginEnable", {"sdlout", true}); return aud("PluginIsEnabled", {"sdlout"}).toBool(); }, 5000, Pump);
        // A long file playing, so the position moves.
        const int rate = 44100, seconds = 120;
        // 16-bit mono samples: 44100 * 120 * 2 = 10584000 bytes.
        std::string pcm(static_cast<std::size_t>(rate) * seconds * 2, '\0');
        for (int i = 0; i < rate * seconds; ++i) {
            // A 440 Hz sine with a peak of 6000, well inside the 16-bit range. The low byte goes
            // first, as the lame options state; -2, for example, is stored as FE FF.
            const auto v = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440.0 * i / rate));
            pcm[2 * i] = static_cast<char>(v & 0xFF);
            pcm[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
        }
        testsupport::WriteFile(session.Path("tone.raw"), pcm);
        platform::RunCapture("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "m",
                                      "-b", "32", "--quiet", session.Path("tone.raw"), session.Path("tone.mp3")},
                             60000);

        // Each remote picks its player as the registered one.
        platform::SetOpenCommandHook([](std::string_view) { return std::string("\"/usr/bin/audacious\" \"%1\""); });
        // The search has to run while the hook names Audacious, since the hook is replaced before
        // the second remote searches.
        if (!audRemote.FindWinamp()) {
            Error = "Audacious not found";
            return;
        }
        platform::SetOpenCommandHook([](std::string_view) { return std::string("\"" FAKE_MPRIS_PLAYER "\" \"%1\""); });
        if (!mprisRemote.FindWinamp()) {
            Error = "MPRIS test player not found";
            return;
        }
        platform::SetOpenCommandHook({});
        audRemote.SendPlaylistFile(session.Path("tone.mp3"));
        audRemote.Play();
        mprisRemote.Play();
        // A position above 200 shows that playback really advances, not merely that the player
        // answers. It also catches a failed encoding, whose result is not looked at above.
        if (!WaitUntil([&] { return audRemote.GetPosition() > 200; }, 8000, Pump))
            Error = "Audacious does not play";
    }
    // Runs after a failed setup as well. The players are asked to close through their remotes
    // first, while the bus still exists, and only then are the processes stopped.
    ~Fixture()
    {
        audRemote.CloseWinamp();
        mprisRemote.CloseWinamp();
        audacious.Stop(3000);
        mpris.Stop();
    }

    // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
    // rather than locals of the constructor.
    static inline int argc = 1;
    static inline char arg0[] = "remote_bench";
    static inline char* argv[] = {arg0, nullptr};
    // The order of these members matters: the session is built before the application and the
    // remotes, and is destroyed after them.
    Session session;
    QCoreApplication app;
    Child audacious, mpris;
    TMP3Remote audRemote{CreateDBusPlayerLink()}, mprisRemote{CreateDBusPlayerLink()};
    std::string Error;
};

// Set by main before the benchmarks run and deleted after them. A pointer keeps the players from
// being started during static initialization.
Fixture* shared = nullptr;

bool Ready(benchmark::State& state)
{
    if (!shared->Error.empty()) {
        state.SkipWithError(shared->Error.c_str());
        return false;
    }
    return true;
}

// Argument 0 selects Audacious and any other value the MPRIS player, matching the argument name
// "mpris" in the registrations.
TMP3Remote& RemoteFor(benchmark::State& state) { return state.range(0) == 0 ? shared->audRemote : shared->mprisRemote; }

void BM_Position(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TMP3Remote& remote = RemoteFor(state);
    std::int32_t last = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(last = remote.GetPosition());
    // The last answer is reported so that a reader can see the player was at a real position and
    // the calls did not just return 0.
    state.counters["position_ms"] = last;
}
// Wall time is what counts here, because the calling thread spends much of a call waiting for
// another process.
BENCHMARK(BM_Position)->Arg(0)->Arg(1)->ArgName("mpris")->UseRealTime()->Unit(benchmark::kMicrosecond);
// The same measurement again, with the CPU column covering all threads of this process instead of
// the main thread alone.
BENCHMARK(BM_Position)->Arg(0)->Arg(1)->ArgName("mpris")->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_RawDBusCall(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // Uses the bus name the remote has found, so both benchmarks question the same player.
    const QString service = QString::fromStdString(RemoteFor(state).AmpWindow().Name);
    // The message is built once outside the loop, which leaves only the call itself in the
    // measured time.
    QDBusMessage call =
        state.range(0) == 0
            ? QDBusMessage::createMethodCall(service, "/org/atheme/audacious", AudaciousName, "Time")
            : QDBusMessage::createMethodCall(service, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get");
    // Properties.Get takes the interface and the property name; the Audacious method Time needs no
    // arguments.
    if (state.range(0) != 0)
        call.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Position")});
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.call(call, QDBus::Block, 250));
}
BENCHMARK(BM_RawDBusCall)->Arg(0)->Arg(1)->ArgName("mpris")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TickPositionPart(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatMilliseconds(shared->audRemote.GetPosition(), 0));
}
BENCHMARK(BM_TickPositionPart)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One second of 10 ms ticks; `work` selects what a tick does (0: nothing,
// the baseline of sleeping and waking; 1: the position part).
void BM_TickPositionPartAt100Hz(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const bool work = state.range(0) != 0;
    const pid_t self = getpid(), bus = shared->session.BusPid, player = PidOf(AudaciousName);
    double wall = 0, own = 0, all = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Read after t0, and the closing readings come before the final clock read, so the wall
        // interval encloses the CPU intervals. The cost of taking the readings is partly included,
        // with work 0 as well as with work 1.
        const std::uint64_t s0 = ProcessCpuNs(self), b0 = ProcessCpuNs(bus), p0 = ProcessCpuNs(player);
        for (int tick = 0; tick < 100; ++tick) {
            // Deadlines count from t0 (10, 20, ... 1000 ms), so a late wake-up or a slow query
            // does not push the following ticks back.
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(10 * (tick + 1)));
            if (work)
                benchmark::DoNotOptimize(FormatMilliseconds(shared->audRemote.GetPosition(), 0));
        }
        const std::uint64_t s1 = ProcessCpuNs(self), b1 = ProcessCpuNs(bus), p1 = ProcessCpuNs(player);
        wall += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        own += double(s1 - s0);
        all += double((s1 - s0) + (b1 - b0) + (p1 - p0));
    }
    // Both sums are in nanoseconds over all iterations: 6000000 of CPU in 3000000000 of wall time
    // gives 0.2 percent.
    state.counters["cpu_share_percent"] = 100.0 * own / wall;
    state.counters["with_bus_and_player_percent"] = 100.0 * all / wall;
}
// Each iteration lasts about a second, so the count is fixed at three instead of being left to the
// library.
BENCHMARK(BM_TickPositionPartAt100Hz)->Arg(0)->Arg(1)->ArgName("work")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FormatMilliseconds(benchmark::State& state)
{
    // 3723004 ms is 1 h 2 min 3 s and 4 ms, so hours, minutes and seconds are all nonzero. The
    // increment gives each call a new value. No player is needed, hence no Ready check.
    std::int32_t ms = 3723004;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatMilliseconds(ms++, 0));
}
BENCHMARK(BM_FormatMilliseconds);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Created after the library has taken its own options from the command line and before any
    // benchmark runs, since Ready dereferences the pointer.
    shared = new Fixture();
    benchmark::RunSpecifiedBenchmarks();
    delete shared;
    benchmark::Shutdown();
    return 0;
}
