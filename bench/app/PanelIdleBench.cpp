// The idle program with the player panel on: the real window (xcb, on a
// private Xvfb with openbox), its real player link and peak source, a real
// Audacious playing a long MP3 into a PulseAudio null sink. Measures the
// CPU of this process (the window runs here exactly as main.cpp runs it)
// over a stretch of idle time: with the meter off, then with it on, and the
// CPU of the bus daemon, the player, the sound server and the X server over
// the same stretch; against the same stretch with Audacious playing and no
// client at all, and with pavucontrol (the peer) showing its peak meters.
// Then the longest pause of the event loop while the player, and then the
// sound server, are frozen (SIGSTOP), with the meter on and during clicks
// of "On"; and the cost of each part of one tick. Run by hand (see
// README.md).
#include "BusOracle.h"
#include "ProcessCpu.h"
#include "PlayerSession.h"
#include "PulseServer.h"
#include "tests/support/WindowShot.h"
#include "ScriptedDialogs.h"

#include "app/Unit1.h"
#include "Form1Parts.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"
#include "platform/Process.h"
#include "platform/Pump.h"
#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"

#include <QApplication>
#include <QUrl>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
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

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ProcessCpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Pids of the children of this process running `program` (the session and
// the sound server start theirs directly from here), by their stat lines:
// the name in parentheses, then the state and the parent's pid.
std::vector<pid_t> ChildrenRunning(const std::string& program)
{
    const pid_t self = getpid();
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
            continue;
        if (line.substr(open + 1, close - open - 1) != program.substr(0, 15)) // the kernel keeps 15 bytes
            continue;
        if (std::atoi(line.c_str() + close + 4) != self)
            continue;
        found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// The one child running `program`; ends the benchmark when there is none
// or more than one.
pid_t ChildRunning(const std::string& program)
{
    const auto found = ChildrenRunning(program);
    if (found.size() != 1) {
        std::fprintf(stderr, "%zu %s started here, not one\n", found.size(), program.c_str());
        std::exit(1);
    }
    return found.front();
}

// A stereo sine of `seconds` at half scale, encoded by lame at 128 kbit/s.
std::string MakeMp3(const Session& s, int seconds)
{
    const int rate = 44100;
    std::string pcm;
    pcm.reserve(static_cast<std::size_t>(rate) * seconds * 4);
    for (int i = 0; i < rate * seconds; ++i) {
        const auto v = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (int channel = 0; channel < 2; ++channel) {
            pcm.push_back(static_cast<char>(v & 0xFF));
            pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    const std::string raw = s.Path("tone.raw"), mp3 = s.Path("tone.mp3");
    testsupport::WriteFile(raw, pcm);
    platform::RunCapture("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "s",
                                  "-b", "128", "--quiet", raw, mp3},
                         60000);
    return mp3;
}

struct Stretch {
    double Wall = 0;
    double Self = 0;
    std::map<std::string, double> Others;
    int Ticks = 0;
};

// Runs the event loop for `seconds` and measures what everyone spent.
Stretch Measure(TForm1& form, double seconds, const std::map<std::string, pid_t>& others)
{
    TForm1Parts formParts(form);
    Stretch s;
    int ticks = 0;
    const auto counter = QObject::connect(formParts.VuMeterTimer, &QTimer::timeout, [&] { ++ticks; });
    std::map<std::string, double> before;
    for (const auto& [name, pid] : others)
        before[name] = CpuSeconds(pid);
    const double cpu0 = CpuSeconds(0), wall0 = Now();
    // The event loop as the program runs it (QApplication::exec).
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    s.Wall = Now() - wall0;
    s.Self = CpuSeconds(0) - cpu0;
    for (const auto& [name, pid] : others)
        s.Others[name] = CpuSeconds(pid) - before[name];
    QObject::disconnect(counter);
    s.Ticks = ticks;
    return s;
}

void Report(const char* title, const Stretch& s)
{
    std::printf("%s: %.1f s, %d ticks (%.0f/s)\n", title, s.Wall, s.Ticks, s.Ticks / s.Wall);
    std::printf("  this process (the window)   %6.2f %% of a core\n", 100 * s.Self / s.Wall);
    for (const auto& [name, cpu] : s.Others)
        std::printf("  %-27s %6.2f %%\n", name.c_str(), 100 * cpu / s.Wall);
}

// The longest pause of the event loop, in milliseconds, while `work` runs
// (started from the loop) and for `seconds` in all: a 1 ms timer notes the
// time between its firings, also inside the nested loops of a command that
// waits.
double LongestPause(double seconds, const std::function<void()>& work)
{
    double longest = 0, last = Now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = Now();
        longest = std::max(longest, now - last);
        last = now;
    });
    probe.start(1);
    QTimer::singleShot(0, [&] {
        last = Now();
        if (work)
            work();
    });
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    return longest * 1000;
}

double Percent(const Stretch& s, std::initializer_list<const char*> names)
{
    double cpu = 0;
    for (const char* n : names) {
        auto it = s.Others.find(n);
        if (it != s.Others.end())
            cpu += it->second;
    }
    return 100 * cpu / s.Wall;
}

// Process CPU per call of `work`, in microseconds, over `n` calls.
template <class F>
double MicrosPerCall(int n, F work)
{
    const double c0 = ProcessCpuNow();
    for (int i = 0; i < n; ++i)
        work();
    return (ProcessCpuNow() - c0) * 1e6 / n;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    Session session(true);
    if (!session.Ok) {
        std::fprintf(stderr, "session: %s\n", session.Error.c_str());
        return 1;
    }
    testsupport::PulseServer pulse(session.Path(""), true);
    if (!pulse.Ready()) {
        std::fprintf(stderr, "PulseAudio did not start\n");
        return 1;
    }
    testsupport::WriteFile(session.Home + "/.config/mimeapps.list",
                           "[Default Applications]\naudio/mpeg=audacious.desktop\n");
    const std::string tone = MakeMp3(session, 180);

    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    testsupport::ScriptedDialogs dialogs;
    platform::SetPumpHook([] { QCoreApplication::processEvents(); });

    int rc = 0;
    {
        TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
        TForm1Parts formParts(form);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form, 5000)) {
            std::fprintf(stderr, "the window was not shown\n");
            return 1;
        }
        std::map<std::string, pid_t> others{{"dbus-daemon", session.BusPid},
                                            {"Xvfb", ChildRunning("Xvfb")},
                                            {"pulseaudio", ChildRunning("pulseaudio")}};
        const Stretch off = Measure(form, seconds, others);

        // Audacious playing, started here, and no client at all.
        Child player;
        player.Start({"audacious"}, session.Path("audacious.log"));
        if (!WaitUntil([] { return Aud("Version").isValid(); }, 15000, Pump)) {
            std::fprintf(stderr, "Audacious did not answer\n");
            return 1;
        }
        Aud("Add", {QUrl::fromLocalFile(QString::fromStdString(tone)).toString()});
        WaitUntil([] { return Aud("Length").toInt() >= 1; }, 5000, Pump);
        Aud("Play");
        // Playing, and its time running: the sound flows (a busy machine can
        // take a while to get there).
        if (!WaitUntil([] { return Aud("Playing").toBool() && Aud("Time").toUInt() >= 500; }, 30000, Pump)) {
            std::fprintf(stderr, "Audacious does not play\n");
            return 1;
        }
        others["audacious"] = PidOf(AudaciousName);
        QTest::qWait(1000); // settle
        const Stretch alone = Measure(form, seconds, others);

        // The peer: pavucontrol showing the peak meter of the output.
        Child peer;
        peer.Start({"pavucontrol", "--tab=3"}, session.Path("pavucontrol.log"));
        // Its window painted on this display, then time for its meters to run.
        if (windowshot::WaitForPaintedWindow("pavucontrol", peer.Pid(), 30000, 50).isNull()) {
            std::fprintf(stderr, "pavucontrol did not show its window\n");
            return 1;
        }
        QTest::qWait(2000);
        if (!Aud("Playing").toBool()) {
            std::fprintf(stderr, "Audacious stopped playing\n");
            return 1;
        }
        auto withPeer = others;
        withPeer["pavucontrol"] = peer.Pid();
        const Stretch pavucontrol = Measure(form, seconds, withPeer);
        peer.Stop();

        // Trackmill: "Play" checks "On", which closes a running player and
        // starts it anew (the Parts' "On"): so the player is ended first.
        Aud("Quit");
        WaitUntil([&] { return ProcessGone(player.Pid()); }, 8000, Pump);
        player.Stop();
        formParts.ListBox1->Add(tone);
        formParts.ListBox1->setItemIndex(0);
        formParts.ListBox1Click(formParts.ListBox1);
        QTest::mouseClick(formParts.Play, Qt::LeftButton); // checks "On": starts the player, the meter runs
        // The player plays, the meter meters and the position runs before
        // anything is measured (each can take seconds on a busy machine:
        // the first peaks of a null sink alone up to 2 s).
        const bool playing = WaitUntil([] { return Aud("Playing").toBool(); }, 30000, Pump);
        const bool metering = playing && WaitUntil([&] { return formParts.LEDMeter1->Position() > 20; }, 20000, Pump);
        const QString shown = formParts.Label4->text();
        const bool running = metering && WaitUntil([&] { return formParts.Label4->text() != shown; }, 5000, Pump);
        if (!playing || !metering || !running || !formParts.RxTimerList1Active()) {
            std::fprintf(stderr,
                         "not playing (%d), not metering (%d) or no running position (%d): \"On\" %d, meter timer %d, "
                         "caption \"%s\", meters %d / %d, %zu boxes%s%s\n",
                         playing, metering, running, formParts.ckOn->isChecked(), formParts.RxTimerList1Active(),
                         formParts.Label3->toolTip().toUtf8().constData(), formParts.LEDMeter1->Position(),
                         formParts.LEDMeter2->Position(), dialogs.Boxes.size(), dialogs.Boxes.empty() ? "" : ": ",
                         dialogs.Boxes.empty() ? "" : dialogs.Boxes.front().Text.c_str());
            return 1;
        }
        others["audacious"] = PidOf(AudaciousName);
        session.Adopt(others["audacious"]);
        QTest::qWait(1000); // settle
        const Stretch on = Measure(form, seconds, others);

        std::printf("Trackmill window idle, %s\n", QGuiApplication::platformName().toUtf8().constData());
        Report("meter off", off);
        Report("Audacious playing, no client", alone);
        Report("Audacious playing, pavucontrol showing its peak meters (the peer)", pavucontrol);
        Report("meter on, Audacious playing", on);
        std::printf("  position shown at the end: %s, meters %d / %d\n", formParts.Label4->text().toUtf8().constData(),
                    formParts.LEDMeter1->Position(), formParts.LEDMeter2->Position());

        // The same stretch with only parts of the tick, to see where the
        // time goes: the window's own tick handler is replaced meanwhile.
        QObject::disconnect(formParts.VuMeterTimer, &QTimer::timeout, &form, nullptr);
        const struct Part {
            const char* Name;
            std::function<void()> Tick;
        } parts[] = {
            {"tick: nothing (the timer's wake-ups)", [] {}},
            {"tick: peaks to the meters", [&] {
                 formParts.Vumeter1->ReadPeaks();
                 formParts.LEDMeter1->setPosition(formParts.Vumeter1->LeftPeak());
                 formParts.LEDMeter2->setPosition(formParts.Vumeter1->RightPeak());
             }},
            {"tick: position query only", [&] { formParts.Remote->GetPosition(); }},
            {"tick: a new text in the label (no query)", [&] {
                 static std::int32_t ms = 0;
                 formParts.Label4->setText(QString::fromStdString(FormatMilliseconds(ms += 10, 0)));
             }},
            {"tick: position to the label", [&] {
                 formParts.Label4->setText(QString::fromStdString(FormatMilliseconds(formParts.Remote->GetPosition(), 0)));
             }},
        };
        for (const Part& part : parts) {
            const auto c = QObject::connect(formParts.VuMeterTimer, &QTimer::timeout, &form, part.Tick);
            Report(part.Name, Measure(form, seconds, {}));
            QObject::disconnect(c);
        }

        // Process CPU of the parts of one tick (all threads of the process).
        const int n = 2000;
        std::printf("parts of a tick, process CPU per call (%d calls):\n", n);
        std::printf("  GetPosition (player query)  %7.1f us\n", MicrosPerCall(n, [&] { formParts.Remote->GetPosition(); }));
        std::printf("  ReadPeaks                   %7.1f us\n", MicrosPerCall(n, [&] { formParts.Vumeter1->ReadPeaks(); }));
        int flip = 0;
        std::printf("  Label4 text + repaint       %7.1f us\n", MicrosPerCall(200, [&] {
                        formParts.Label4->setText(QString::number(++flip));
                        formParts.Label4->repaint();
                    }));
        std::printf("  LED meter change + repaint  %7.1f us\n", MicrosPerCall(200, [&] {
                        formParts.LEDMeter1->setPosition((++flip % 2) ? 10 : 90);
                        formParts.LEDMeter1->repaint();
                    }));
        // The window's own tick again, for what follows.
        QObject::connect(formParts.VuMeterTimer, &QTimer::timeout, &form, [&] { formParts.VuMeterTimerTimer(formParts.VuMeterTimer); });

        // Frozen peers: the longest pause of the event loop.
        const pid_t audacious = others["audacious"], sound = ChildRunning("pulseaudio");
        kill(audacious, SIGSTOP);
        const double playerFrozenTicks = LongestPause(3, {});
        // "On" twice: unchecked (the frozen player is not found), checked
        // (a new player is started and waited for, within 10 s).
        const double playerFrozenOn = LongestPause(13, [&] {
            QTest::mouseClick(formParts.ckOn, Qt::LeftButton);
            QTest::mouseClick(formParts.ckOn, Qt::LeftButton);
        });
        kill(audacious, SIGCONT);
        kill(sound, SIGSTOP);
        const double soundFrozenTicks = LongestPause(2, {});
        const double soundFrozenOn = LongestPause(3, [&] { QTest::mouseClick(formParts.ckOn, Qt::LeftButton); });
        kill(sound, SIGCONT);
        std::printf("longest pause of the event loop:\n");
        std::printf("  player frozen, meter on          %7.1f ms\n", playerFrozenTicks);
        std::printf("  player frozen, \"On\" twice       %7.1f ms\n", playerFrozenOn);
        std::printf("  sound server frozen, meter on    %7.1f ms\n", soundFrozenTicks);
        std::printf("  sound server frozen, \"On\"       %7.1f ms\n", soundFrozenOn);
        for (pid_t pid : ChildrenRunning("audacious")) // players the clicks started
            session.Adopt(pid);

        // An mpv the user started (mpv-mpris), driven and then frozen: the
        // meter on, and "Play" of a file, Stop and Play, whose calls wait
        // for its answers with the loop running.
        double mpvFrozenTicks = 0, mpvFrozenClicks = 0;
        if (!platform::FindOnPath("mpv").empty()) {
            if (formParts.ckOn->isChecked())
                QTest::mouseClick(formParts.ckOn, Qt::LeftButton);
            for (pid_t pid : ChildrenRunning("audacious"))
                StopProcess(pid);
            WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump);
            Child mpv; // through timeout(1): not a child of the window's process
            mpv.Start({"timeout", "120", "mpv", "--idle", "--no-terminal", "--force-window=no"}, session.Path("mpv.log"));
            const QString mpvName = QStringLiteral("org.mpris.MediaPlayer2.mpv");
            WaitUntil([&] { return HasOwner(mpvName); }, 10000, Pump);
            QTest::mouseClick(formParts.ckOn, Qt::LeftButton); // attaches
            formParts.ListBox1->setItemIndex(0);
            formParts.ListBox1Click(formParts.ListBox1); // enables "Play"
            QTest::mouseClick(formParts.Play, Qt::LeftButton);
            const bool mpvPlaying =
                WaitUntil([&] { return formParts.Label4->text() > QStringLiteral("00:00:00.500"); }, 10000, Pump);
            const pid_t mpvPid = PidOf(mpvName);
            if (!formParts.Remote->AmpFound() || !mpvPlaying || mpvPid <= 0) {
                std::fprintf(stderr, "mpv was not driven (found %d, playing %d)\n", formParts.Remote->AmpFound(), mpvPlaying);
                return 1;
            }
            kill(mpvPid, SIGSTOP);
            mpvFrozenTicks = LongestPause(3, {});
            mpvFrozenClicks = LongestPause(3, [&] {
                QTest::mouseClick(formParts.Play, Qt::LeftButton);
                QTest::mouseClick(formParts.RxSpeedButton9, Qt::LeftButton);
                QTest::mouseClick(formParts.RxSpeedButton10, Qt::LeftButton);
            });
            kill(mpvPid, SIGCONT);
            if (formParts.ckOn->isChecked())
                QTest::mouseClick(formParts.ckOn, Qt::LeftButton); // mpv runs on
            mpv.Stop();
            std::printf("  mpv frozen, meter on             %7.1f ms\n", mpvFrozenTicks);
            std::printf("  mpv frozen, Play, Stop, Play     %7.1f ms\n", mpvFrozenClicks);
        }

        const double self = 100 * on.Self / on.Wall, peerCpu = Percent(pavucontrol, {"pavucontrol"});
        const double extra = Percent(on, {"dbus-daemon", "Xvfb"}) - Percent(alone, {"dbus-daemon", "Xvfb"});
        const double pause =
            std::max({playerFrozenTicks, playerFrozenOn, soundFrozenTicks, soundFrozenOn, mpvFrozenTicks, mpvFrozenClicks});
        std::printf("goals:\n");
        std::printf("  CPU %.2f %% = %.2f x pavucontrol's %.2f %% (at most 0.6 x): %s\n", self, self / peerCpu, peerCpu,
                    self <= 0.6 * peerCpu ? "met" : "NOT met");
        std::printf("  bus daemon + X server %+.2f %% of a core above no client (at most 1 %%): %s\n", extra,
                    extra <= 1.0 ? "met" : "NOT met");
        std::printf("  longest pause with a frozen peer %.1f ms (under 50 ms): %s\n", pause, pause < 50 ? "met" : "NOT met");
        rc = self <= 0.6 * peerCpu && extra <= 1.0 && pause < 50 ? 0 : 3;

        form.close(); // asks the player to close
        WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump);
    }
    platform::SetPumpHook({});
    return rc;
}
