// The player panel end to end: the real window (xcb) with its real player
// link and peak source, in a private session (bus, Xvfb, openbox, PulseAudio
// with a null sink) where Audacious is the user's player for MP3 files.
// "On" starts Audacious, "Play" plays the selected file (made with lame),
// the meters and the position label follow, "Quit" closes both.
#include "BusOracle.h"
#include "PlayerSession.h"
#include "PulseServer.h"
#include "QtApp.h"
#include "ScriptedDialogs.h"

#include "app/Unit1.h"
#include "Form1Parts.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"
#include "platform/Process.h"
#include "platform/Pump.h"
#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTime>

#include <QTimer>
#include <QUrl>

#include <signal.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

using namespace playertest;

namespace {

const QString AudaciousName = QStringLiteral("org.atheme.audacious");

QVariant Aud(const char* method, const QVariantList& args = {})
{
    return Ask(AudaciousName, QStringLiteral("/org/atheme/audacious"), AudaciousName, QString::fromLatin1(method), args);
}

// A stereo sine of `seconds` at half scale, encoded by lame at 128 kbit/s.
std::string MakeMp3(const Session& s, const std::string& name, int seconds)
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
    const std::string raw = s.Path("tone.raw"), mp3 = s.Path(name);
    testsupport::WriteFile(raw, pcm);
    platform::RunCapture("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "s",
                                  "-b", "128", "--quiet", raw, mp3},
                         30000);
    return mp3;
}

// Milliseconds of a position label "HH:MM:SS.ZZZ"; -1 when it is none.
int LabelMs(const QLabel* label)
{
    const QTime t = QTime::fromString(label->text(), QStringLiteral("HH:mm:ss.zzz"));
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}

class PanelEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new Session(true);
        if (!session->Ok)
            return;
        // The sound server shares the session's HOME and runtime folder.
        pulse = new testsupport::PulseServer(session->Path(""), true);
        testsupport::WriteFile(session->Home + "/.config/mimeapps.list",
                               "[Default Applications]\naudio/mpeg=audacious.desktop\n");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = testsupport::NewApp<QApplication>();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        QApplication::setFont(font);
        platform::SetPumpHook([] { QCoreApplication::processEvents(); });
    }
    static void TearDownTestSuite()
    {
        platform::SetPumpHook({});
        if (session && session->Ok && HasOwner(AudaciousName))
            Aud("Quit");
        delete app;
        delete pulse;
        delete session; // stops what is left: Audacious, openbox, Xvfb, the bus
    }
    void SetUp() override
    {
        ASSERT_TRUE(session->Ok) << session->Error;
        ASSERT_TRUE(pulse->Ready()) << "PulseAudio did not start";
        ASSERT_FALSE(platform::FindOnPath("audacious").empty()) << "Audacious is not installed";
    }

    static Session* session;
    static testsupport::PulseServer* pulse;
    static QApplication* app;
};
Session* PanelEndToEnd::session = nullptr;
testsupport::PulseServer* PanelEndToEnd::pulse = nullptr;
QApplication* PanelEndToEnd::app = nullptr;

TEST_F(PanelEndToEnd, OnStartsThePlayerPlayPlaysQuitClosesIt)
{
    const std::string tone = MakeMp3(*session, "tone.mp3", 60);
    ASSERT_TRUE(platform::FileExists(tone));
    testsupport::ScriptedDialogs dialogs;
    TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
    TForm1Parts parts(form);
    ASSERT_TRUE(parts.XJustOne1.OwnsMutex());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));

    // The file through "Add", then selected.
    dialogs.OpenFiles.push_back(tone);
    QTest::mouseClick(parts.AddBtn, Qt::LeftButton);
    ASSERT_EQ(parts.ListBox1->Items(), std::vector<std::string>{tone});
    QTest::mouseClick(parts.ListBox1->viewport(), Qt::LeftButton, {},
                      parts.ListBox1->visualRect(parts.ListBox1->model()->index(0, 0)).center());
    ASSERT_TRUE(parts.Play->isEnabled());
    ASSERT_FALSE(HasOwner(AudaciousName));

    // "On" starts the registered player and finds it.
    QTest::mouseClick(parts.ckOn, Qt::LeftButton);
    ASSERT_TRUE(parts.ckOn->isChecked());
    ASSERT_TRUE(HasOwner(AudaciousName)) << "the player answers on the bus once started";
    const pid_t player = PidOf(AudaciousName);
    session->Adopt(player);
    EXPECT_TRUE(parts.Remote->AmpFound());
    EXPECT_EQ(parts.Remote->AmpWindow().Name, OwnerOf(AudaciousName));
    EXPECT_TRUE(parts.RxTimerList1Active());
    EXPECT_FALSE(parts.Play->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return parts.Label4->text() == QStringLiteral("00:00:00.000"); }, 3000, Pump));

    // "Play" (enabled again by a selection) plays the selected file in it.
    QTest::mouseClick(parts.ListBox1->viewport(), Qt::LeftButton, {},
                      parts.ListBox1->visualRect(parts.ListBox1->model()->index(0, 0)).center());
    ASSERT_TRUE(parts.Play->isEnabled());
    QTest::mouseClick(parts.Play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return Aud("Playing").toBool(); }, 15000, Pump)) << "the player plays";
    EXPECT_TRUE(WaitUntil([] { return QUrl(Aud("SongFilename", {Aud("Position").toUInt()}).toString()).toLocalFile().endsWith("tone.mp3"); }, 5000, Pump))
        << "the selected file";

    // The position label advances with the playing, the meters show the sine.
    ASSERT_TRUE(WaitUntil([&] { return LabelMs(parts.Label4) >= 300; }, 10000, Pump)) << parts.Label4->text().toStdString();
    const int first = LabelMs(parts.Label4);
    EXPECT_TRUE(WaitUntil([&] { return LabelMs(parts.Label4) >= first + 500; }, 5000, Pump))
        << "from " << first << " to " << parts.Label4->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return parts.LEDMeter1->Position() > 20 && parts.LEDMeter2->Position() > 20; }, 8000, Pump))
        << "meters " << parts.LEDMeter1->Position() << " " << parts.LEDMeter2->Position();
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;

    // "Quit": the window closes and asks the player to close.
    QTest::mouseClick(parts.RxSpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump)) << "the player left the bus";
    EXPECT_TRUE(WaitUntil([player] { return ProcessGone(player); }, 8000, Pump)) << "the player ended";
}

// Whether the window's event loop handles an event posted now before
// `action` returns: proof that the action waits with the loop running.
bool HandledWhile(const std::function<void()>& action)
{
    bool inside = true, handledInside = false;
    QTimer::singleShot(0, [&] { handledInside = inside; });
    action();
    inside = false;
    QCoreApplication::processEvents();
    return handledInside;
}

bool Above(const std::string& window)
{
    return XProperty(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
}

// The player's main window (WM_CLASS "audacious", transient for none).
std::string PlayerWindow()
{
    for (const auto& id : ClientWindows())
        if (XProperty(id, "WM_CLASS").find("\"audacious\"") != std::string::npos && XProperty(id, "WM_TRANSIENT_FOR").empty())
            return id;
    return {};
}

TEST_F(PanelEndToEnd, TogglesFitTheInterfaceAndFrozenPeersNeverHoldTheWindow)
{
    const std::string tone = MakeMp3(*session, "long.mp3", 120);
    testsupport::ScriptedDialogs dialogs;
    TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
    TForm1Parts parts(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));
    ASSERT_TRUE(parts.RxSpeedButton5->isEnabled() && parts.RxSpeedButton6->isEnabled()) << "no player found yet";

    // "On" starts Audacious in its GTK interface: no "PL" and "EQ" there.
    QTest::mouseClick(parts.ckOn, Qt::LeftButton);
    ASSERT_TRUE(parts.Remote->AmpFound());
    const pid_t player = PidOf(AudaciousName);
    session->Adopt(player);
    ASSERT_FALSE(Aud("PluginIsEnabled", {QStringLiteral("skins")}).toBool());
    EXPECT_FALSE(parts.RxSpeedButton5->isEnabled());
    EXPECT_FALSE(parts.RxSpeedButton6->isEnabled());

    // "Stay on Top" through the window manager; no window of the player opens.
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = PlayerWindow()).empty(); }, 10000, Pump));
    const auto windows = ClientWindows();
    QTest::mouseClick(parts.CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return Above(window); }, 3000, Pump)) << "on top";
    QTest::mouseClick(parts.CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !Above(window); }, 3000, Pump)) << "no longer";
    EXPECT_EQ(ClientWindows(), windows);

    // Playing, with the meter on.
    Aud("Add", {QUrl::fromLocalFile(QString::fromStdString(tone)).toString()});
    ASSERT_TRUE(WaitUntil([] { return Aud("Length").toInt() >= 1; }, 5000, Pump));
    Aud("Play");
    ASSERT_TRUE(WaitUntil([&] { return LabelMs(parts.Label4) >= 500; }, 10000, Pump)) << parts.Label4->text().toStdString();

    // Switched to its classic interface meanwhile, it offers both windows.
    Aud("PluginEnable", {QStringLiteral("skins"), true});
    EXPECT_TRUE(WaitUntil([&] { return parts.RxSpeedButton5->isEnabled() && parts.RxSpeedButton6->isEnabled(); }, 10000, Pump))
        << "PL and EQ follow the player's interface";

    // The player and the sound server freeze: the ticks go on at their pace,
    // the position runs on from the last reading for at most 2 s, then stands.
    int ticks = 0;
    QObject::connect(parts.VuMeterTimer, &QTimer::timeout, &form, [&] { ++ticks; });
    kill(player, SIGSTOP);
    kill(pulse->Pid(), SIGSTOP);
    const int frozenAt = LabelMs(parts.Label4);
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    QTest::qWait(1000);
    EXPECT_TRUE(handled) << "a posted event is handled while the peers are frozen";
    EXPECT_GE(ticks, 1000 / TForm1Parts::MeterTickMs / 2) << "a tick that waited 250 ms would allow 4";
    EXPECT_GT(LabelMs(parts.Label4), frozenAt + 500) << "the position runs on";
    QTest::qWait(1800);
    const int standing = LabelMs(parts.Label4);
    QTest::qWait(300);
    EXPECT_EQ(LabelMs(parts.Label4), standing) << "and stands after 2 s";
    EXPECT_LE(standing, frozenAt + 2300);

    // "On" while both are frozen: closing the player it started and opening
    // the meter wait with the loop running, and give up within their
    // bounds; so does finding the player.
    dialogs.Boxes.clear();
    EXPECT_TRUE(HandledWhile([&] { QTest::mouseClick(parts.ckOn, Qt::LeftButton); }));
    EXPECT_FALSE(parts.ckOn->isChecked());
    EXPECT_TRUE(HandledWhile([&] { EXPECT_FALSE(parts.Remote->FindWinamp()) << "a frozen player does not answer"; }));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes.front().Text, "No Wave Devices to open");

    kill(pulse->Pid(), SIGCONT);
    kill(player, SIGCONT);
    // The player may not recover from its sound server's freeze: stopped
    // with the session.
    StopProcess(player);
}

// Follow against Audacious: two files of the list played in turn, then one
// the list lacks; the list selects each, the tag panel shows its tag.
TEST_F(PanelEndToEnd, FollowSelectsWhatThePlayerPlays)
{
    const std::string one = MakeMp3(*session, "one.mp3", 60);
    const std::string two = MakeMp3(*session, "two \xC3\xA9 100%.mp3", 60);
    const std::string three = MakeMp3(*session, "three.mp3", 60);
    testsupport::ScriptedDialogs dialogs;
    TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
    TForm1Parts parts(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));
    parts.ListBox1->Assign({one, two});
    parts.Follow1->trigger();
    ASSERT_TRUE(parts.Follow1->isChecked());
    ASSERT_TRUE(WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump)) << "left over from a test before";
    QTest::mouseClick(parts.ckOn, Qt::LeftButton); // starts the player
    ASSERT_TRUE(parts.Remote->AmpFound());
    const pid_t player = PidOf(AudaciousName);
    session->Adopt(player);
    Aud("Clear");
    // An empty playlist: nothing to follow, the list and the box stay.
    EXPECT_TRUE(WaitUntil([&] { return parts.Remote->PlayingFile().State == TPlayingFileState::pfNone; }, 5000, Pump));
    EXPECT_EQ(parts.ListBox1->ItemIndex(), -1);
    EXPECT_TRUE(parts.Follow1->isChecked());
    for (const std::string& file : {one, two, three})
        Aud("Add", {QUrl::fromLocalFile(QString::fromStdString(file)).toString()});
    ASSERT_TRUE(WaitUntil([] { return Aud("Length").toInt() >= 3; }, 5000, Pump));

    const struct Step {
        const char* Name;
        unsigned Entry;
        int Selected;
        std::string Title;
    } steps[] = {
        {"the first file", 0, 0, "one"},
        {"the next, with escaped bytes", 1, 1, "two \xC3\xA9 100%"},
        {"a file the list lacks: appended", 2, 2, "three"},
        {"back to the first", 0, 0, "one"},
    };
    for (const Step& s : steps) {
        Aud("Jump", {s.Entry});
        Aud("Play");
        EXPECT_TRUE(WaitUntil([&] { return parts.ListBox1->ItemIndex() == s.Selected; }, 5000, Pump)) << s.Name;
        // A file without a tag shows its file name as its title.
        EXPECT_TRUE((parts.TitleEdit->text() + parts.TitleEdit->placeholderText()).contains(QString::fromStdString(s.Title))) << s.Name << ": "
            << parts.TitleEdit->text().toStdString();
    }
    EXPECT_EQ(parts.ListBox1->Items(), (std::vector<std::string>{one, two, three}));
    EXPECT_TRUE(parts.Follow1->isChecked());
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text;
    Aud("Stop");
}

} // namespace
