// The player panel with each real player made the user's player for MP3
// files, in one private session (bus, Xvfb, openbox, PulseAudio with a null
// sink): "On" starts it from its own desktop entry, "Play" plays in the
// player driven (never a second copy), Stop then Play, Follow without a
// box, the player quitting by itself, attaching to a player the user
// started and leaving it running. mpv with mpv-mpris and Audacious; VLC
// when it is installed (run as nobody, since it refuses root: the bus
// admits that user too).
#include "BusOracle.h"
#include "PlayerSession.h"
#include "PulseServer.h"
#include "QtApp.h"
#include "ScriptedDialogs.h"

#include "app/Unit1.h"
#include "Form1Parts.h"
#include "platform/Process.h"
#include "platform/Pump.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"
#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusArgument>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace playertest;

namespace {

const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString AudaciousName = QStringLiteral("org.atheme.audacious");

// A stereo sine of `seconds`, encoded by lame (with an ID3 tag of the
// artist and title when given).
std::string MakeMp3(const Session& s, const std::string& name, int seconds, const std::string& artist = {},
                    const std::string& title = {})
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
    const std::string raw = s.Path(name + ".raw"), mp3 = s.Path(name);
    testsupport::WriteFile(raw, pcm);
    std::vector<std::string> args{"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "s",
                                  "-b", "128", "--quiet"};
    if (!title.empty())
        args.insert(args.end(), {"--add-id3v2", "--ta", artist, "--tt", title});
    args.insert(args.end(), {raw, mp3});
    platform::RunCapture("lame", args, 30000);
    return mp3;
}

// What playerctl reads from the player `name` ("mpv", "audacious").
std::string Playerctl(const std::string& name, const std::vector<std::string>& question)
{
    std::vector<std::string> args{"-p", name};
    args.insert(args.end(), question.begin(), question.end());
    std::string out = platform::RunCapture("playerctl", args, 5000).value_or("");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

QVariant PlayerProperty(const QString& service, const char* name)
{
    return Ask(service, MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
               {QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(name)});
}

// The local file of an MPRIS player's current track ("" for none).
std::string TrackFile(const QString& service)
{
    const QVariant metadata = PlayerProperty(service, "Metadata");
    const QVariantMap fields = metadata.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(metadata) : metadata.toMap();
    QVariant url = fields.value(QStringLiteral("xesam:url"));
    if (url.userType() == qMetaTypeId<QDBusVariant>())
        url = qvariant_cast<QDBusVariant>(url).variant();
    return QUrl(url.toString()).toLocalFile().toStdString();
}

qint64 PositionMs(const QString& service) { return PlayerProperty(service, "Position").toLongLong() / 1000; }

// The bus names of running mpv players (one per copy).
QStringList MpvNames()
{
    QStringList names;
    for (const QString& n : AskBus("ListNames").toStringList())
        if (n.startsWith(QLatin1String("org.mpris.MediaPlayer2.mpv")))
            names << n;
    return names;
}

// The bus names of running VLC players (org.mpris.MediaPlayer2.vlc, then
// ….vlc.instancePID for a second copy).
QStringList VlcNames()
{
    QStringList names;
    for (const QString& n : AskBus("ListNames").toStringList())
        if (n.startsWith(QLatin1String("org.mpris.MediaPlayer2.vlc")))
            names << n;
    return names;
}

QString PlaybackStatus(const QString& service) { return PlayerProperty(service, "PlaybackStatus").toString(); }

// The real user id a process runs as (-1 when it is gone).
long UidOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Uid:", 0) == 0)
            return std::atol(line.c_str() + 4);
    return -1;
}

QVariant Aud(const char* method, const QVariantList& args = {})
{
    return Ask(AudaciousName, QStringLiteral("/org/atheme/audacious"), AudaciousName, QString::fromLatin1(method), args);
}

std::string AudaciousFile()
{
    return QUrl(Aud("SongFilename", {Aud("Position").toUInt()}).toString()).toLocalFile().toStdString();
}

pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto paren = line.rfind(')');
    return paren == std::string::npos ? 0 : std::atoi(line.c_str() + paren + 4);
}

class PlayerTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        session = new Session(true, "nobody"); // nobody: VLC, which refuses root
        if (!session->Ok)
            return;
        pulse = new testsupport::PulseServer(session->Path(""), true);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = testsupport::NewApp<QApplication>();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        QApplication::setFont(font);
        platform::SetPumpHook([] { QCoreApplication::processEvents(); });
        shortTone = MakeMp3(*session, "short.mp3", 2);
        longTone = MakeMp3(*session, "long tone.mp3", 60);
    }
    static void TearDownTestSuite()
    {
        platform::SetPumpHook({});
        delete app;
        delete pulse;
        delete session; // stops what is left
    }
    void SetUp() override
    {
        ASSERT_TRUE(session->Ok) << session->Error;
        ASSERT_TRUE(pulse->Ready()) << "PulseAudio did not start";
        // No player left over from a test before.
        QStringList players = MpvNames() + VlcNames();
        if (HasOwner(AudaciousName))
            players << AudaciousName;
        for (const QString& name : players)
            StopProcess(PidOf(name));
        ASSERT_TRUE(WaitUntil([] { return MpvNames().isEmpty() && VlcNames().isEmpty() && !HasOwner(AudaciousName); },
                              5000, Pump));
    }

    // The user's player for MP3 files: the desktop entry `id`.
    static void ChoosePlayer(const std::string& id)
    {
        testsupport::WriteFile(session->Home + "/.config/mimeapps.list",
                               "[Default Applications]\naudio/mpeg=" + id + "\n");
    }
    // The window, shown, with `files` in the list and the first selected.
    static std::unique_ptr<TForm1> Window(const std::vector<std::string>& files)
    {
        auto form = std::make_unique<TForm1>(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), 5000));
        TForm1Parts(*form).ListBox1->Assign(files);
        Select(*form, 0);
        return form;
    }
    static void Select(TForm1& form, int entry)
    {
        QTest::mouseClick(TForm1Parts(form).ListBox1->viewport(), Qt::LeftButton, {},
                          TForm1Parts(form).ListBox1->visualRect(TForm1Parts(form).ListBox1->model()->index(entry, 0)).center());
    }
    static std::string Caption(TForm1& form) { return TForm1Parts(form).Label3->text().toStdString(); }
    // The whole caption (the label may cut it to the panel's frame).
    static std::string Tip(TForm1& form) { return TForm1Parts(form).Label3->toolTip().toStdString(); }

    // The user's copy of VLC's entry (`systemEntry`), made the default
    // later: its Exec line, run as `uid` (nobody) with a HOME, runtime folder
    // and PulseAudio socket of its own, through a script that counts the
    // starts (a second VLC hands its file to the first and ends at once: only
    // the count tells it was there). The file the script writes to.
    static std::string UserCopyOfVlc(const std::string& systemEntry, uid_t uid)
    {
        namespace fs = std::filesystem;
        // The user's folders, reached through the session's folder (0711: by
        // name only, as are the test's files); PulseAudio answers it on a
        // socket of its own, anonymous as the first.
        const std::string own = session->Path("vlc-user");
        for (const char* sub : {"", "/home", "/home/.config", "/run"}) {
            fs::create_directories(own + sub);
            EXPECT_EQ(chown((own + sub).c_str(), uid, uid), 0) << own + sub;
        }
        chmod((own + "/run").c_str(), 0700);
        chmod(session->Path("").c_str(), 0711);
        const std::string pulseSocket = own + "/run/pulse-native";
        if (!fs::exists(pulseSocket)) {
            EXPECT_TRUE(platform::RunCapture("pactl", {"load-module", "module-native-protocol-unix",
                                                       "auth-anonymous=1", "socket=" + pulseSocket},
                                             5000));
        }
        const std::string starts = own + "/starts";
        testsupport::WriteFile(own + "/count-start", "#!/bin/sh\necho \"$$\" >> " + starts + "\nexec \"$@\"\n");
        chmod((own + "/count-start").c_str(), 0755);

        const std::string id = std::to_string(uid);
        const std::string prefix = own + "/count-start setpriv --reuid=" + id + " --regid=" + id +
                                   " --clear-groups env HOME=" + own + "/home XDG_RUNTIME_DIR=" + own +
                                   "/run XDG_CONFIG_HOME=" + own + "/home/.config XDG_DATA_HOME=" + own +
                                   "/home/.local/share XDG_CACHE_HOME=" + own +
                                   "/home/.cache PULSE_SERVER=unix:" + pulseSocket + " ";
        std::ifstream in(systemEntry);
        std::ostringstream entry;
        bool inMain = false;
        std::string vlcExec;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[')
                inMain = line == "[Desktop Entry]";
            if (inMain && vlcExec.empty() && line.rfind("Exec=", 0) == 0) {
                vlcExec = line.substr(5);
                line = "Exec=" + prefix + vlcExec;
            }
            entry << line << '\n';
        }
        EXPECT_EQ(vlcExec, "/usr/bin/vlc --started-from-file %U") << "VLC 3's own line, in " << systemEntry;
        testsupport::WriteFile(session->Home + "/.local/share/applications/vlc.desktop", entry.str());
        return starts;
    }
    static Session* session;
    static testsupport::PulseServer* pulse;
    static QApplication* app;
    static std::string shortTone, longTone;
};
Session* PlayerTable::session = nullptr;
testsupport::PulseServer* PlayerTable::pulse = nullptr;
QApplication* PlayerTable::app = nullptr;
std::string PlayerTable::shortTone, PlayerTable::longTone;

// mpv from its desktop entry ("mpv --player-operation-mode=pseudo-gui --"):
// it idles until it gets a file and quits when its list ends.
TEST_F(PlayerTable, MpvFromItsDesktopEntry)
{
    ASSERT_FALSE(platform::FindOnPath("mpv").empty()) << "mpv is not installed";
    ChoosePlayer("mpv.desktop");
    testsupport::ScriptedDialogs dialogs;
    auto form = Window({longTone, shortTone});
    TForm1Parts(*form).Follow1->trigger();
    ASSERT_TRUE(MpvNames().isEmpty());

    // "On" starts it: one mpv, idle, nothing playing.
    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound()) << (dialogs.Boxes.empty() ? "" : dialogs.Boxes.front().Text);
    ASSERT_EQ(MpvNames().size(), 1);
    const QString mpv = MpvNames().front();
    const pid_t pid = PidOf(mpv);
    session->Adopt(pid);
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: mpv (nothing playing)"; }, 5000, Pump))
        << Caption(*form);

    // "Play" plays the selected file in that mpv; Follow keeps it selected.
    Select(*form, 0);
    QTest::mouseClick(TForm1Parts(*form).Play, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return TrackFile(mpv) == longTone; }, 5000, Pump)) << TrackFile(mpv);
    EXPECT_TRUE(WaitUntil([&] { return PositionMs(mpv) > 300; }, 8000, Pump)) << "it plays";
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: mpv \u2014 long tone.mp3"; }, 3000, Pump))
        << Caption(*form); // mpv's title of an untagged file: its name
    // A double click on another entry: the same mpv plays it.
    Select(*form, 1); // the first click of a double click selects
    QTest::mouseDClick(TForm1Parts(*form).ListBox1->viewport(), Qt::LeftButton, {},
                       TForm1Parts(*form).ListBox1->visualRect(TForm1Parts(*form).ListBox1->model()->index(1, 0)).center());
    EXPECT_TRUE(WaitUntil([&] { return TrackFile(mpv) == shortTone; }, 5000, Pump)) << TrackFile(mpv);
    EXPECT_EQ(MpvNames(), QStringList{mpv}) << "never a second mpv";
    EXPECT_TRUE(WaitUntil([&] { return TForm1Parts(*form).ListBox1->ItemIndex() == 1; }, 3000, Pump)) << "followed";

    // The short file ends and mpv quits with its list: "On" unchecks itself,
    // no box, Follow stays on; one click starts it again.
    ASSERT_TRUE(WaitUntil([&] { return !HasOwner(mpv); }, 10000, Pump)) << "mpv quits when its list ends";
    EXPECT_TRUE(WaitUntil([&] { return !TForm1Parts(*form).ckOn->isChecked(); }, 3000, Pump));
    EXPECT_FALSE(TForm1Parts(*form).RxTimerList1Active());
    EXPECT_EQ(Caption(*form), "Winamp remote control:");
    EXPECT_TRUE(TForm1Parts(*form).Follow1->isChecked());
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound());
    ASSERT_EQ(MpvNames().size(), 1);
    session->Adopt(PidOf(MpvNames().front()));
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: mpv (nothing playing)"; }, 5000, Pump));
    QTest::qWait(500); // idle readings: nothing to follow, and no box
    EXPECT_TRUE(TForm1Parts(*form).Follow1->isChecked());
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;

    // "Quit" closes the mpv this program started.
    const QString again = MpvNames().front();
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !HasOwner(again); }, 5000, Pump)) << "closed with the window";
}

// An mpv the user started (idle, "--idle"): "On" drives it; Stop empties
// its list, Play plays the file again; a frozen mpv never holds the window;
// unchecking "On" and "Quit" leave it running.
TEST_F(PlayerTable, MpvTheUserStarted)
{
    ASSERT_FALSE(platform::FindOnPath("mpv").empty()) << "mpv is not installed";
    ChoosePlayer("mpv.desktop");
    // Not a child of this process (as the window's own starts are), hence
    // through timeout(1).
    Child user;
    ASSERT_TRUE(user.Start({"timeout", "170", "mpv", "--idle", "--no-terminal", "--force-window=no"},
                           session->Path("mpv-user.log")));
    ASSERT_TRUE(WaitUntil([] { return MpvNames().size() == 1; }, 10000, Pump));
    const QString mpv = MpvNames().front();
    const pid_t pid = PidOf(mpv);
    testsupport::ScriptedDialogs dialogs;
    auto form = Window({longTone});

    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound());
    EXPECT_EQ(TForm1Parts(*form).Remote->AmpWindow().Name, OwnerOf(mpv)) << "attached, not started";
    EXPECT_EQ(MpvNames(), QStringList{mpv});
    Select(*form, 0);
    QTest::mouseClick(TForm1Parts(*form).Play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return TrackFile(mpv) == longTone && PositionMs(mpv) > 300; }, 8000, Pump));

    // Stop: mpv-mpris empties the list; Play plays the file again.
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton9, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return TrackFile(mpv).empty(); }, 3000, Pump)) << "its list is empty";
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: mpv (nothing playing)"; }, 3000, Pump))
        << Caption(*form);
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton10, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return TrackFile(mpv) == longTone && PositionMs(mpv) > 300; }, 8000, Pump))
        << "played again: " << TrackFile(mpv);

    // Frozen: posted events are handled, the ticks go on.
    int ticks = 0;
    QObject::connect(TForm1Parts(*form).VuMeterTimer, &QTimer::timeout, form.get(), [&] { ++ticks; });
    kill(pid, SIGSTOP);
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton8, Qt::LeftButton); // a command to the frozen player
    QTest::qWait(1000);
    kill(pid, SIGCONT);
    EXPECT_TRUE(handled) << "a posted event is handled while the player is frozen";
    EXPECT_GE(ticks, 1000 / TForm1Parts::MeterTickMs / 2);
    EXPECT_TRUE(TForm1Parts(*form).ckOn->isChecked());

    // Unchecking "On", then "Quit": the user's mpv runs on.
    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton1, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_TRUE(HasOwner(mpv)) << "left running";
    EXPECT_FALSE(ProcessGone(pid));
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
    user.Stop();
}

// Audacious the user started: attached; Stop, then Play; it quits by
// itself and one click starts it again, now closed with the window.
TEST_F(PlayerTable, AudaciousAttachedThenStartedAgain)
{
    ASSERT_FALSE(platform::FindOnPath("audacious").empty()) << "Audacious is not installed";
    ChoosePlayer("audacious.desktop");
    Child user; // not a child of this process, as above
    ASSERT_TRUE(user.Start({"timeout", "170", "audacious"}, session->Path("audacious-user.log")));
    ASSERT_TRUE(WaitUntil([] { return HasOwner(AudaciousName) && Aud("Version").isValid(); }, 10000, Pump));
    testsupport::ScriptedDialogs dialogs;
    auto form = Window({longTone});

    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound());
    EXPECT_EQ(ParentOf(PidOf(AudaciousName)), user.Pid()) << "attached, not started";
    Select(*form, 0);
    QTest::mouseClick(TForm1Parts(*form).Play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return Aud("Playing").toBool() && AudaciousFile() == longTone; }, 8000, Pump));
    // Audacious's title of an untagged file, after the artist it guesses
    // from the folders.
    EXPECT_TRUE(WaitUntil(
        [&] { return TForm1Parts(*form).Label3->toolTip().startsWith(QStringLiteral("Player: Audacious \u2014 ")) &&
                     TForm1Parts(*form).Label3->toolTip().endsWith(QStringLiteral("long tone")); },
        3000, Pump))
        << Caption(*form);
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton9, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return Aud("Stopped").toBool(); }, 3000, Pump));
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: Audacious (nothing playing)"; }, 3000, Pump));
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton10, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([] { return Aud("Playing").toBool() && AudaciousFile() == longTone; }, 5000, Pump));

    // It quits by itself: "On" unchecks, no box.
    Aud("Quit");
    ASSERT_TRUE(WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump));
    EXPECT_TRUE(WaitUntil([&] { return !TForm1Parts(*form).ckOn->isChecked(); }, 3000, Pump));
    EXPECT_FALSE(TForm1Parts(*form).RxTimerList1Active());
    EXPECT_EQ(Caption(*form), "Winamp remote control:");
    user.Stop();

    // One click starts it from its desktop entry; "Quit" closes that one.
    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound()) << (dialogs.Boxes.empty() ? "" : dialogs.Boxes.front().Text);
    const pid_t started = PidOf(AudaciousName);
    session->Adopt(started);

    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump)) << "closed with the window";
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
}

// VLC 3 from its desktop entry. VLC refuses to run as root, so the user's
// copy of its entry runs the same command line as nobody (UserCopyOfVlc);
// the bus admits that user. "On" starts it; "Play" plays in that VLC (never a second);
// Stop, then Play; Follow selects what VLC was told to play; VLC playing
// out its list stays on without a box; VLC quitting by itself unchecks
// "On", one click starts it again, and "Quit" closes that one.
TEST_F(PlayerTable, VlcFromItsDesktopEntry)
{
    const std::string systemEntry = "/usr/share/applications/vlc.desktop";
    if (!std::filesystem::exists(systemEntry) || platform::FindOnPath("vlc").empty())
        GTEST_SKIP() << "VLC is not installed (Debian package vlc)";
    if (getuid() != 0)
        GTEST_SKIP() << "VLC refuses root and runs here as nobody, which setpriv may do for root only";
    const uid_t nobody = 65534;
    const std::string starts = UserCopyOfVlc(systemEntry, nobody);
    const auto startCount = [&] {
        const std::string text = testsupport::ReadFile(starts);
        return std::count(text.begin(), text.end(), '\n');
    };
    ChoosePlayer("vlc.desktop");

    testsupport::ScriptedDialogs dialogs;
    const std::string tagged = MakeMp3(*session, "tagged.mp3", 60, "Ann", "First");
    auto form = Window({tagged, shortTone});
    TForm1Parts(*form).Follow1->trigger();

    // "On" starts it, as nobody: one VLC, nothing playing.
    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound()) << (dialogs.Boxes.empty() ? "" : dialogs.Boxes.front().Text);
    ASSERT_EQ(VlcNames().size(), 1) << VlcNames().join(QLatin1Char(' ')).toStdString();
    const QString vlc = VlcNames().front();
    const pid_t pid = PidOf(vlc);
    session->Adopt(pid);
    EXPECT_EQ(UidOf(pid), long(nobody));
    EXPECT_EQ(startCount(), 1);
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: VLC media player (nothing playing)"; }, 5000, Pump))
        << Caption(*form);

    // "Play" plays the selected file in that VLC, heard on the null sink;
    // the caption has its tag as VLC read it.
    Select(*form, 0);
    QTest::mouseClick(TForm1Parts(*form).Play, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return TrackFile(vlc) == tagged && PositionMs(vlc) > 300; }, 8000, Pump))
        << TrackFile(vlc);
    EXPECT_TRUE(WaitUntil([&] { return Tip(*form) == "Player: VLC media player \u2014 Ann \u2013 First"; }, 3000, Pump))
        << Tip(*form);
    EXPECT_EQ(VlcNames(), QStringList{vlc});
    EXPECT_EQ(startCount(), 1) << "never a second VLC";
    EXPECT_TRUE(WaitUntil([&] { return TForm1Parts(*form).LEDMeter1->Position() > 20 && TForm1Parts(*form).LEDMeter2->Position() > 20; }, 8000,
                          Pump))
        << "meters " << TForm1Parts(*form).LEDMeter1->Position() << " " << TForm1Parts(*form).LEDMeter2->Position();

    // Stop, then Play.
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton9, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return PlaybackStatus(vlc) == QLatin1String("Stopped"); }, 3000, Pump));
    EXPECT_TRUE(WaitUntil([&] { return Tip(*form) == "Player: VLC media player \u2014 Ann \u2013 First (stopped)"; },
                          3000, Pump))
        << Tip(*form);
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton10, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil(
        [&] { return PlaybackStatus(vlc) == QLatin1String("Playing") && TrackFile(vlc) == tagged && PositionMs(vlc) > 300; },
        8000, Pump))
        << "played again: " << TrackFile(vlc);

    // Follow: the other file, opened in VLC itself, is selected; VLC playing
    // out its list (idle, the window's list kept) opens no box.
    Ask(vlc, MprisPath, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"),
        {QUrl::fromLocalFile(QString::fromStdString(shortTone)).toString()});
    EXPECT_TRUE(WaitUntil([&] { return TForm1Parts(*form).ListBox1->ItemIndex() == 1; }, 5000, Pump)) << "followed";
    EXPECT_TRUE(WaitUntil([&] { return PlaybackStatus(vlc) == QLatin1String("Stopped"); }, 10000, Pump))
        << "the short file ends";
    QTest::qWait(500);
    EXPECT_TRUE(TForm1Parts(*form).Follow1->isChecked());
    EXPECT_TRUE(TForm1Parts(*form).ckOn->isChecked());
    EXPECT_EQ(startCount(), 1);
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;

    // VLC quits by itself: "On" unchecks, no box; one click starts it again.
    Ask(vlc, MprisPath, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    ASSERT_TRUE(WaitUntil([&] { return !HasOwner(vlc); }, 5000, Pump));
    EXPECT_TRUE(WaitUntil([&] { return !TForm1Parts(*form).ckOn->isChecked(); }, 3000, Pump));
    EXPECT_FALSE(TForm1Parts(*form).RxTimerList1Active());
    EXPECT_EQ(Caption(*form), "Winamp remote control:");
    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
    ASSERT_TRUE(TForm1Parts(*form).Remote->AmpFound()) << (dialogs.Boxes.empty() ? "" : dialogs.Boxes.front().Text);
    ASSERT_EQ(VlcNames().size(), 1);
    const QString again = VlcNames().front();
    session->Adopt(PidOf(again));
    EXPECT_EQ(startCount(), 2);

    // "Quit" closes the VLC this program started.
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !HasOwner(again); }, 5000, Pump)) << "closed with the window";
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
}

// Two players on one bus: the Player menu lists both by name, the one
// chosen is the one driven (each player's state read back), and next,
// previous and volume change what playerctl reads from it; the caption
// follows a change of track within a reading.
TEST_F(PlayerTable, TwoPlayersTheChoiceDrives)
{
    ASSERT_FALSE(platform::FindOnPath("playerctl").empty()) << "playerctl is not installed";
    ChoosePlayer("audacious.desktop");
    const std::string first = MakeMp3(*session, "first.mp3", 60, "Ann", "First");
    const std::string second = MakeMp3(*session, "second.mp3", 60, "Bob", "Second");
    Child audacious, mpv; // not children of this process, as above
    ASSERT_TRUE(audacious.Start({"timeout", "170", "audacious"}, session->Path("audacious-two.log")));
    ASSERT_TRUE(WaitUntil([] { return Aud("Version").isValid(); }, 10000, Pump));
    Aud("Clear"); // its list of an earlier run
    for (const std::string& f : {first, second})
        Aud("Add", {QUrl::fromLocalFile(QString::fromStdString(f)).toString()});
    ASSERT_TRUE(WaitUntil([] { return Aud("Length").toInt() == 2; }, 5000, Pump));
    Aud("Jump", {0u}); // the first entry current
    ASSERT_TRUE(mpv.Start({"timeout", "170", "mpv", "--idle", "--no-terminal", "--force-window=no", "--pause", first,
                           second},
                          session->Path("mpv-two.log")));
    ASSERT_TRUE(WaitUntil([] { return MpvNames().size() == 1; }, 10000, Pump));
    const QString mpvName = MpvNames().front();
    ASSERT_TRUE(WaitUntil([&] { return TrackFile(mpvName) == first; }, 5000, Pump));
    testsupport::ScriptedDialogs dialogs;
    auto form = Window({first});

    QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton); // the user's player for MP3 files first
    ASSERT_EQ(TForm1Parts(*form).Remote->AmpWindow().Name, OwnerOf(AudaciousName));
    QMenu* menu = TForm1Parts(*form).Player1->menu();
    emit menu->aboutToShow();
    std::map<std::string, QAction*> items;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("PlayerChoice"))
            items[a->text().toStdString()] = a;
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items.count("Audacious") && items.count("mpv"));
    EXPECT_TRUE(items["Audacious"]->isChecked());

    // mpv chosen: driven, Audacious left alone.
    items["mpv"]->trigger();
    EXPECT_EQ(TForm1Parts(*form).Remote->AmpWindow().Name, OwnerOf(mpvName));
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: mpv \u2014 Ann \u2013 First (paused)"; }, 3000, Pump))
        << Caption(*form);
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton10, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([] { return Playerctl("mpv", {"status"}) == "Playing"; }, 3000, Pump));
    EXPECT_EQ(Aud("Status").toString(), QStringLiteral("stopped"));
    TForm1Parts(*form).NextTrack1->trigger();
    EXPECT_TRUE(WaitUntil([] { return Playerctl("mpv", {"metadata", "xesam:title"}) == "Second"; }, 3000, Pump));
    EXPECT_TRUE(WaitUntil([&] { return Caption(*form) == "Player: mpv \u2014 Bob \u2013 Second"; }, 1000, Pump))
        << "within a reading: " << Caption(*form);
    form->activateWindow(); // the keys reach the window's shortcuts once it is active
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 5000));
    TForm1Parts(*form).ListBox1->setFocus();
    QTest::keyClick(TForm1Parts(*form).ListBox1, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier); // previous
    EXPECT_TRUE(WaitUntil([] { return Playerctl("mpv", {"metadata", "xesam:title"}) == "First"; }, 3000, Pump));
    const double volume = std::stod(Playerctl("mpv", {"volume"}));
    QTest::keyClick(TForm1Parts(*form).ListBox1, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(std::stod(Playerctl("mpv", {"volume"})) - (volume - 0.05)) < 0.001; },
                          3000, Pump))
        << Playerctl("mpv", {"volume"});
    TForm1Parts(*form).VolumeUp1->trigger();
    EXPECT_TRUE(WaitUntil([&] { return std::abs(std::stod(Playerctl("mpv", {"volume"})) - volume) < 0.001; }, 3000, Pump));

    // Audacious chosen again: next and volume reach it, mpv plays on.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Audacious"))
            a->trigger();
    EXPECT_EQ(TForm1Parts(*form).Remote->AmpWindow().Name, OwnerOf(AudaciousName));
    const std::string mpvTitle = Playerctl("mpv", {"metadata", "xesam:title"});
    ASSERT_TRUE(TForm1Parts(*form).NextTrack1->isEnabled());
    TForm1Parts(*form).NextTrack1->trigger();
    EXPECT_TRUE(WaitUntil([] { return Aud("Position").toUInt() == 1; }, 3000, Pump)) << Aud("Position").toUInt();
    const int level = Aud("Volume").toInt();
    TForm1Parts(*form).VolumeDown1->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Aud("Volume").toInt() == std::max(0, level - 5); }, 3000, Pump))
        << Aud("Volume").toInt() << " from " << level;
    EXPECT_EQ(Playerctl("mpv", {"metadata", "xesam:title"}), mpvTitle);
    EXPECT_EQ(Playerctl("mpv", {"status"}), "Playing");
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
    QTest::mouseClick(TForm1Parts(*form).RxSpeedButton1, Qt::LeftButton); // neither was started here: both run on
    EXPECT_TRUE(HasOwner(AudaciousName) && HasOwner(mpvName));
    mpv.Stop();
    audacious.Stop();
}

// A player that does not start: one box from the click names the command
// and the reason; "On" unchecks itself.
TEST_F(PlayerTable, AStartThatFailsIsSaidOnce)
{
    const struct Case {
        const char* Name;
        const char* Exec;
        const char* Command;
        const char* Reason;
    } cases[] = {
        // (A program that is not there is never the default: xdg-mime passes
        // over such an entry, as the desktop does.)
        {"the program fails", "false --player %U", "false --player",
         "The player's program ended with exit status 1 before a player answered on the session bus."},
        {"the program is killed, quoting and escapes as the desktop reads them", R"(sh -c "kill -9 \\$\\$" %U)",
         R"(sh -c "kill -9 $$")",
         "The player's program was ended by signal 9 before a player answered on the session bus."},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(session->Home + "/.local/share/applications/broken.desktop",
                               std::string("[Desktop Entry]\nType=Application\nName=Broken\nExec=") + c.Exec + "\n");
        ChoosePlayer("broken.desktop");
        testsupport::ScriptedDialogs dialogs;
        auto form = Window({shortTone});
        QTest::mouseClick(TForm1Parts(*form).ckOn, Qt::LeftButton);
        EXPECT_FALSE(TForm1Parts(*form).ckOn->isChecked()) << c.Name;
        EXPECT_FALSE(TForm1Parts(*form).RxTimerList1Active()) << c.Name;
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.Name;
        EXPECT_EQ(dialogs.Boxes[0].Text, std::string("The player could not be started.\n\nCommand: ") + c.Command +
                                             "\n\n" + c.Reason)
            << c.Name;
    }
}

} // namespace
