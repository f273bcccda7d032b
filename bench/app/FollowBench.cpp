// Follow's cost and pace against a real Audacious: the real window (xcb,
// on a private Xvfb with openbox), its real player link and peak source,
// Audacious playing into a PulseAudio null sink, the meter on. Measures the
// CPU of this process, of the bus daemon and of Audacious over stretches
// with Follow off and on, alternated so that drift falls on both; then how
// long after a track change the list has selected the new file. Run by hand
// (see README.md).
#include "BusOracle.h"
#include "ProcessCpu.h"
#include "PlayerSession.h"
#include "PulseServer.h"
#include "ScriptedDialogs.h"

#include "app/Unit1.h"
#include "Form1Parts.h"
#include "platform/Process.h"
#include "platform/Pump.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace playertest;

namespace {

const QString AudaciousName = QStringLiteral("org.atheme.audacious");

QVariant Aud(const char* method, const QVariantList& args = {})
{
    return Ask(AudaciousName, QStringLiteral("/org/atheme/audacious"), AudaciousName, QString::fromLatin1(method), args);
}

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `seconds` of a 440 Hz stereo tone, encoded by lame at 128 kbit/s.
std::string Tone(const Session& s, const std::string& name, int seconds)
{
    std::string pcm;
    for (int i = 0; i < 44100 * seconds; ++i) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(16000 * std::sin(i * 2 * M_PI * 440 / 44100)));
        pcm += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8), static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    }
    testsupport::WriteFile(s.Path("pcm.raw"), pcm);
    platform::RunCapture("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "s",
                                  "-b", "128", "--quiet", s.Path("pcm.raw"), s.Path(name)},
                         60000);
    return s.Path(name);
}

// Percent of a core each process spent over one stretch of the event loop.
std::map<std::string, double> Stretch(double seconds, const std::map<std::string, pid_t>& others)
{
    std::map<std::string, double> before;
    for (const auto& [name, pid] : others)
        before[name] = CpuSeconds(pid);
    const double self0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = Seconds(CLOCK_MONOTONIC);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
    std::map<std::string, double> cpu{{"window", 100 * (Seconds(CLOCK_PROCESS_CPUTIME_ID) - self0) / wall}};
    for (const auto& [name, pid] : others)
        cpu[name] = 100 * (CpuSeconds(pid) - before[name]) / wall;
    return cpu;
}

struct Figures {
    std::vector<double> Values;
    double Mean() const
    {
        double sum = 0;
        for (double v : Values) sum += v;
        return Values.empty() ? 0 : sum / static_cast<double>(Values.size());
    }
    double Min() const { return *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return *std::max_element(Values.begin(), Values.end()); }
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
    Session session(true);
    testsupport::PulseServer pulse(session.Path(""), true);
    if (!session.Ok || !pulse.Ready()) {
        std::fprintf(stderr, "no session (%s) or no sound server\n", session.Error.c_str());
        return 1;
    }
    testsupport::WriteFile(session.Home + "/.config/mimeapps.list",
                           "[Default Applications]\naudio/mpeg=audacious.desktop\n");
    const std::vector<std::string> files{Tone(session, "one.mp3", 300), Tone(session, "two.mp3", 300)};

    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    testsupport::ScriptedDialogs dialogs;
    platform::SetPumpHook([] { QCoreApplication::processEvents(); });
    int rc = 0;
    {
        TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
        TForm1Parts parts(form);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form, 5000))
            return 1;
        parts.ListBox1->Assign(files);
        QTest::mouseClick(parts.ckOn, Qt::LeftButton); // starts Audacious, the meter runs
        if (!parts.Remote->AmpFound() || !parts.RxTimerList1Active()) {
            std::fprintf(stderr, "the player was not started\n");
            return 1;
        }
        const pid_t player = PidOf(AudaciousName);
        session.Adopt(player);
        for (const std::string& file : files)
            Aud("Add", {QUrl::fromLocalFile(QString::fromStdString(file)).toString()});
        WaitUntil([] { return Aud("Length").toInt() >= 2; }, 5000, Pump);
        Aud("Play");
        if (!WaitUntil([] { return Aud("Playing").toBool(); }, 15000, Pump)) {
            std::fprintf(stderr, "Audacious does not play\n");
            return 1;
        }
        QTest::qWait(1000);

        // Follow off and on, alternated: off-on, on-off, ...
        const std::map<std::string, pid_t> others{{"dbus-daemon", session.BusPid}, {"audacious", player}};
        std::map<std::string, Figures> off, on;
        for (int r = 0; r < rounds; ++r)
            for (int half = 0; half < 2; ++half) {
                const bool following = (r + half) % 2 == 1;
                if (parts.Follow1->isChecked() != following)
                    parts.Follow1->trigger();
                QTest::qWait(200);
                for (const auto& [name, cpu] : Stretch(seconds, others))
                    (following ? on : off)[name].Values.push_back(cpu);
            }

        // Track changes: the time from Audacious's jump to the new entry until
        // the list has selected that file (the meter ticks every 50 ms, the
        // player is read 5 times a second).
        if (!parts.Follow1->isChecked())
            parts.Follow1->trigger();
        Figures latency;
        for (int i = 0; i < 20; ++i) {
            const int next = parts.ListBox1->ItemIndex() == 0 ? 1 : 0;
            QTest::qWait(100 + 37 * (i % 7)); // at varying points of the reading cycle
            const double t0 = Seconds(CLOCK_MONOTONIC);
            Aud("Jump", {static_cast<uint>(next)});
            const bool followed = WaitUntil([&] { return parts.ListBox1->ItemIndex() == next; }, 3000, [] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            });
            latency.Values.push_back(followed ? 1000 * (Seconds(CLOCK_MONOTONIC) - t0) : 3000);
        }
        std::sort(latency.Values.begin(), latency.Values.end());

        std::printf("Follow against Audacious playing, meter on; %d rounds of %.0f s off and on\n", rounds, seconds);
        std::printf("%-12s %26s %26s %10s\n", "% of a core", "Follow off (min..max)", "Follow on (min..max)", "on - off");
        for (const auto& [name, figures] : off)
            std::printf("%-12s %10.2f (%5.2f..%5.2f) %10.2f (%5.2f..%5.2f) %+10.2f\n", name.c_str(), figures.Mean(),
                        figures.Min(), figures.Max(), on[name].Mean(), on[name].Min(), on[name].Max(),
                        on[name].Mean() - figures.Mean());
        std::printf("track change to the list's selection, 20 changes: median %.0f ms, max %.0f ms\n",
                    latency.Values[latency.Values.size() / 2], latency.Max());
        // No measurable difference: Follow's mean within the spread of the
        // stretches without it.
        const Figures& window = off["window"];
        const double spread = window.Max() - window.Min(), difference = on["window"].Mean() - window.Mean();
        const bool cheap = difference <= std::max(spread, 0.05);
        std::printf("goals:\n  window CPU on - off %+.2f %% within the off stretches' spread %.2f %%: %s\n", difference,
                    spread, cheap ? "met" : "NOT met");
        std::printf("  slowest follow %.0f ms (under 500 ms): %s\n", latency.Max(), latency.Max() < 500 ? "met" : "NOT met");
        rc = cheap && latency.Max() < 500 ? 0 : 3;
        Aud("Stop");
        form.close();
        WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump);
    }
    platform::SetPumpHook({});
    return rc;
}
