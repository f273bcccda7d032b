// The remote against a real Audacious (its own D-Bus interface and its main
// X11 window) in a private session: bus, Xvfb, openbox, SDL's dummy sound
// output and the classic interface.
#include "BusOracle.h"
#include "PlayerSession.h"
#include "QtApp.h"

#include "platform/MimeApps.h"
#include "platform/Process.h"
#include "remote/DBusPlayerLink.h"
#include "remote/MP3Remote.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <cstdint>

using namespace playertest;

namespace {

// Starts Audacious through the remote, drives it with TMP3Remote calls and checks the effect by
// asking the player on the bus or reading its window's X properties. The tests share one session,
// application object and remote, made in SetUpTestSuite. Their order matters: the first expects no
// player on the bus, the second needs the interface as it is before EnsurePlayer enables the
// plugins, and the MPRIS test comes after the one that quits Audacious. Commands take effect with
// a delay, so checks poll with WaitUntil while Pump runs the event loop, and a fixed sleep stands
// where nothing is supposed to happen.
const QString AudaciousName = QStringLiteral("org.atheme.audacious");

// Service and interface share one name here. A failed call gives an invalid QVariant, which
// toBool, toInt and toString turn into false, 0 and an empty string, so polling simply goes on
// while the player does not answer.
QVariant Aud(const char* method, const QVariantList& args = {})
{
    return Ask(AudaciousName, QStringLiteral("/org/atheme/audacious"), AudaciousName, QString::fromLatin1(method), args);
}

// Reads a setting as text; an empty string means no answer or no value, which callers must rule
// out before comparing.
std::string Skins(const char* key)
{
    return Aud("ConfigGet", {QStringLiteral("skins"), QString::fromLatin1(key)}).toString().toStdString();
}

// The player's main window as the window manager sees it: WM_CLASS
// "audacious", transient for no other window, and in the classic interface
// titled "Audacious" (the GTK interface titles it after the song).
std::string MainWindowId(bool titled = true)
{
    for (const auto& id : ClientWindows()) {
        // The quotes belong to the searched text, so the whole string has to match and not just a
        // part of a longer class name.
        if (XProperty(id, "WM_CLASS").find("\"audacious\"") == std::string::npos)
            continue;
        if (titled && XProperty(id, "WM_NAME").find("\"Audacious\"") == std::string::npos)
            continue;
        // An empty text counts as "property not set"; a dialog that names its parent window is
        // passed over here.
        if (!XProperty(id, "WM_TRANSIENT_FOR").empty())
            continue;
        return id;
    }
    return {};
}

// Without the title check this matches the classic window too, so it does not tell which interface
// runs; the GTK test checks the skins plugin first.
std::string GtkMainWindowId() { return MainWindowId(false); }

// Wants the titled window, its width and its mapped state together, since a window can exist
// before it is on screen. A failed or timed-out xwininfo counts as not shown, and the caller's
// poll asks again.
bool ClassicInterfaceShown()
{
    const std::string id = MainWindowId();
    if (id.empty())
        return false;
    const auto info = platform::RunCapture("xwininfo", {"-id", id}, 3000);
    return info && info->find("Width: 275") != std::string::npos && info->find("Map State: IsViewable") != std::string::npos;
}

// A mono sine of `seconds`, encoded by lame at 32 kbit/s.
std::string MakeMp3(const Session& s, const std::string& name, int seconds)
{
    const int rate = 44100;
    std::string pcm;
    // Two bytes a sample: 30 s takes 44100 * 30 * 2 = 2,646,000 bytes.
    pcm.reserve(static_cast<std::size_t>(rate) * seconds * 2);
    for (int i = 0; i < rate * seconds; ++i) {
        // The peak of 6000 stays well within 16 bits, so the cast never overflows.
        const auto v = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440.0 * i / rate));
        // Low byte first, as --little-endian tells the encoder: 6000 (0x1770) becomes 0x70, 0x17.
        pcm.push_back(static_cast<char>(v & 0xFF));
        pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    // The raw file is written anew by each call; only the MP3 keeps its own name, so files needed
    // together need different names.
    const std::string raw = s.Path("tone.raw"), mp3 = s.Path(name);
    testsupport::WriteFile(raw, pcm);
    // Raw samples have no header, so these options must match the loop above in rate, width, sign,
    // byte order and channel count.
    platform::RunCapture("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "m",
                                  "-b", "32", "--quiet", raw, mp3},
                         30000);
    return mp3;
}

// Packs the first "number.number" of the output the way GetVersion does: 4.3 gives 4 * 256 + 3 =
// 1027. With no match it is -1, which no real version packs to.
std::int32_t VersionOfAudacious()
{
    const auto out = platform::RunCapture("audacious", {"--version"}, 5000);
    const auto m = QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)")).match(QString::fromStdString(out.value_or("")));
    return m.hasMatch() ? m.captured(1).toInt() * 256 + m.captured(2).toInt() : -1;
}

class AudaciousTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before any process is started, because children inherit the environment as it is at
        // their start.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        session = new Session(true);
        app = testsupport::NewApp<QCoreApplication>();
        // Audacious is the user's player for MP3 files.
        testsupport::WriteFile(session->Home + "/.config/mimeapps.list",
                               "[Default Applications]\naudio/mpeg=audacious.desktop\n");
        // Made after the association is written, so that a lookup by the remote finds it.
        remote = new TMP3Remote(CreateDBusPlayerLink());
    }
    static void TearDownTestSuite()
    {
        // The remote goes first, while the bus it talks over is still running.
        delete remote;
        // The close test normally has ended the player by now; this is for runs where it did not
        // get that far.
        if (HasOwner(AudaciousName))
            Aud("Quit");
        delete session; // stops Audacious, openbox, Xvfb and the bus
        delete app;
    }
    // A fatal failure in SetUp makes gtest skip the test's body, so no test touches a session that
    // did not start.
    void SetUp() override { ASSERT_TRUE(session->Ok) << session->Error; }

    // Audacious running (started through the remote when it is not) with
    // SDL's output and the classic interface on screen.
    static void EnsurePlayer()
    {
        if (!HasOwner(AudaciousName)) {
            ASSERT_TRUE(remote->StartWinamp());
            // The pid comes from the bus, and handing it over lets the session stop the player at
            // teardown.
            session->Adopt(PidOf(AudaciousName));
        }
        // Done for a player that was already running too, so the remote holds a handle to the
        // present owner of the name.
        ASSERT_TRUE(remote->FindWinamp());
        if (!configured) {
            for (const char* plugin : {"sdlout", "skins"})
                ASSERT_TRUE(WaitUntil(
                    [&] {
                        // Sent again on each round, in case the player is not ready for it yet. It
                        // sets a state rather than toggling one, so repeating it does no harm.
                        Aud("PluginEnable", {QString::fromLatin1(plugin), true});
                        return Aud("PluginIsEnabled", {QString::fromLatin1(plugin)}).toBool();
                    },
                    10000, Pump))
                    << plugin;
            // Reached only when both plugins report enabled, since a failed ASSERT returns before
            // it.
            configured = true;
        }
        // Waited for on every call, because a newly started player needs time to map its window
        // even when the plugins are already chosen.
        ASSERT_TRUE(WaitUntil(ClassicInterfaceShown, 15000, Pump)) << "the classic interface did not come up";
    }

    static void StayOnTopThroughTheWindowManager(const std::string& window);
    // Lets the replies the remote awaits come in through the event loop.
    static void Settle() { WaitUntil([] { return false; }, 150, Pump); }

    static Session* session;
    static QCoreApplication* app;
    static TMP3Remote* remote;
    // Static like the rest, because gtest makes a new fixture object for each test while the
    // player lives on.
    static bool configured;
};
Session* AudaciousTest::session = nullptr;
QCoreApplication* AudaciousTest::app = nullptr;
TMP3Remote* AudaciousTest::remote = nullptr;
bool AudaciousTest::configured = false;

TEST_F(AudaciousTest, StartWinampLaunchesTheRegisteredPlayer)
{
    const std::string program = platform::FindOnPath("audacious");
    ASSERT_FALSE(program.empty()) << "Audacious is not installed";
    // The directory keeps its trailing slash: "/usr/bin/audacious" gives "/usr/bin/".
    EXPECT_EQ(remote->WinampDir(), program.substr(0, program.rfind('/') + 1));
    ASSERT_FALSE(HasOwner(AudaciousName));
    EXPECT_FALSE(remote->FindWinamp());

    ASSERT_TRUE(remote->StartWinamp());
    session->Adopt(PidOf(AudaciousName));
    EXPECT_TRUE(remote->AmpFound());
    // The handle carries the unique name of the connection, not the well-known name that another
    // process could take over later.
    EXPECT_EQ(remote->AmpWindow().Name, OwnerOf(AudaciousName));
    EXPECT_EQ(remote->GetVersion(), VersionOfAudacious()) << "major * 256 + minor";
}

// "Stay on Top" asks the window manager (_NET_WM_STATE_ABOVE), whatever
// interface the player runs; no window of the player opens or closes.
void AudaciousTest::StayOnTopThroughTheWindowManager(const std::string& window)
{
    ASSERT_FALSE(window.empty());
    const auto windows = ClientWindows();
    // Reads the property directly, as a second witness beside the remote's own IsStayOnTop.
    auto above = [&] { return XProperty(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos; };
    // Starting from "off" makes sure that the change seen below comes from the call.
    ASSERT_FALSE(remote->IsStayOnTop());
    remote->SetStayOnTop(true);
    ASSERT_TRUE(WaitUntil([] { return remote->IsStayOnTop(); }, 3000, Pump)) << "always on top";
    // Asked without waiting: the remote may say yes only once the window manager has set the
    // state.
    EXPECT_TRUE(above());
    remote->SetStayOnTop(true); // already: nothing sent, still on top
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(remote->IsStayOnTop());
    remote->SetStayOnTop(false);
    EXPECT_TRUE(WaitUntil([] { return !remote->IsStayOnTop(); }, 3000, Pump));
    EXPECT_FALSE(above());
    EXPECT_EQ(ClientWindows(), windows);
}

TEST_F(AudaciousTest, TheGtkInterfaceHasNoWindowToggles)
{
    // Audacious as Debian starts it: its GTK interface, where Alt+E and
    // Alt+G mean nothing and Ctrl+O opens "Open Files".
    if (!HasOwner(AudaciousName)) {
        // EnsurePlayer cannot be used here, since it would enable the classic interface that this
        // test needs to be off.
        ASSERT_FALSE(configured) << "run before the classic interface is chosen";
        ASSERT_TRUE(remote->StartWinamp());
        session->Adopt(PidOf(AudaciousName));
    }
    ASSERT_TRUE(remote->FindWinamp());
    ASSERT_FALSE(Aud("PluginIsEnabled", {QStringLiteral("skins")}).toBool());
    EXPECT_FALSE(remote->OffersWindowToggles());

    std::string window;
    // The condition stores the id as it polls, so the one that ended the wait is kept for the
    // checks below.
    ASSERT_TRUE(WaitUntil([&] { return !(window = GtkMainWindowId()).empty(); }, 10000, Pump)) << "its main window";
    const auto windows = ClientWindows();
    remote->TogglePlaylistEditor();
    remote->ToggleEqualizer();
    // There is no event to wait for, so a key sent by mistake gets 300 ms to open a window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Pump();
    EXPECT_EQ(ClientWindows(), windows) << "no key reached it";
    StayOnTopThroughTheWindowManager(window);
}

TEST_F(AudaciousTest, PlayPositionSeekPauseStop)
{
    EnsurePlayer();
    const std::string tone = MakeMp3(*session, "tone.mp3", 30);
    // Emptied first, so that a length of exactly 1 proves the hand-over.
    Aud("Clear");
    remote->SendPlaylistFile(tone);
    ASSERT_TRUE(WaitUntil([] { return Aud("Length").toInt() == 1; }, 5000, Pump));

    remote->Play();
    ASSERT_TRUE(WaitUntil([] { return remote->GetPosition() >= 500; }, 8000, Pump)) << "the position advances";
    EXPECT_TRUE(Aud("Playing").toBool());

    std::int32_t before = remote->GetPosition();
    remote->Seek5s(true);
    // Playing on cannot pass this check: it would add about 3 s before the timeout, less than the
    // 4.5 s asked for. From 600 ms the position must reach 5100 ms.
    ASSERT_TRUE(WaitUntil([&] { return remote->GetPosition() >= before + 4500; }, 3000, Pump)) << "5 s forward";
    before = remote->GetPosition();
    remote->Seek5s(false);
    // The slack of 1 s covers playback going on during the step: from 5600 ms the seek lands near
    // 600 ms, and up to 1600 ms passes.
    ASSERT_TRUE(WaitUntil([&] { return remote->GetPosition() <= before - 4000; }, 3000, Pump)) << "5 s back";
    // Near the start a step back stops at the start, it does not wrap around.
    ASSERT_LT(remote->GetPosition(), 5000);
    // From 900 ms the target would be -4100 ms, which has to end up as 0.
    remote->Seek5s(false);
    EXPECT_TRUE(WaitUntil([] { return remote->GetPosition() < 1500; }, 3000, Pump));
    EXPECT_TRUE(Aud("Playing").toBool());

    remote->Pause();
    ASSERT_TRUE(WaitUntil([] { return Aud("Paused").toBool(); }, 3000, Pump));
    Settle(); // the fresh reading the pause asked for
    const std::int32_t paused = remote->GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Had playback gone on, the position would have moved by about 300 ms, far beyond the
    // tolerance of 50.
    EXPECT_NEAR(remote->GetPosition(), paused, 50) << "stands still while paused";
    remote->Pause(); // a second Pause resumes: the command toggles
    // "Not paused" alone would also hold for a call that failed, so "playing" has to be confirmed
    // as well.
    ASSERT_TRUE(WaitUntil([] { return !Aud("Paused").toBool() && Aud("Playing").toBool(); }, 3000, Pump));

    remote->Stop();
    ASSERT_TRUE(WaitUntil([] { return Aud("Stopped").toBool(); }, 3000, Pump));
    EXPECT_EQ(remote->GetPosition(), 0);
    Settle();
    // Checked again after the replies are in: a late reading from before the stop must not bring
    // the old position back.
    EXPECT_EQ(remote->GetPosition(), 0);
}

TEST_F(AudaciousTest, HandOverAddsToThePlaylist)
{
    EnsurePlayer();
    const std::string a = MakeMp3(*session, "a.mp3", 1);
    // UTF-8 bytes, a space and a "#" all need escaping in a URI; a bare "#" would start a fragment
    // and cut the name short.
    const std::string b = MakeMp3(*session, "\xC3\xA9t\xC3\xA9 #2.mp3", 1);
    // The list may hold entries from an earlier test, so the new ones are counted from here: with
    // 1 entry before, they are at 1 and 2.
    const int before = Aud("Length").toInt();
    remote->SendPlaylistFile(a);
    remote->SendPlaylistFile(b);
    ASSERT_TRUE(WaitUntil([&] { return Aud("Length").toInt() == before + 2; }, 5000, Pump)) << "the playlist grows";
    // The entries name the files, and the player could read them.
    const std::string paths[] = {a, b};
    for (int i = 0; i < 2; ++i) {
        // Qt derives the D-Bus type of an argument from the QVariant's type, so the position must
        // be a uint to go out as unsigned.
        const uint pos = uint(before + i);
        const QUrl uri(Aud("SongFilename", {pos}).toString());
        // toLocalFile undoes the percent escapes, which makes the entry comparable with the plain
        // path.
        EXPECT_EQ(uri.toLocalFile().toStdString(), paths[i]) << "entry " << i;
        EXPECT_TRUE(WaitUntil([&] { return Aud("SongFrames", {pos}).toInt() > 0; }, 5000, Pump))
            << "entry " << i << " was read: " << uri.toString().toStdString();
    }
}

TEST_F(AudaciousTest, TogglesReachThePlayerWindow)
{
    EnsurePlayer();
    struct Case {
        const char* name;
        void (TMP3Remote::*toggle)();
        const char* key;
    } cases[] = {
        {"playlist editor", &TMP3Remote::TogglePlaylistEditor, "playlist_visible"},
        {"equalizer", &TMP3Remote::ToggleEqualizer, "equalizer_visible"},
    };
    for (const auto& c : cases) {
        const std::string was = Skins(c.key);
        // An empty value would make any later answer look like a change.
        ASSERT_FALSE(was.empty()) << c.name;
        (remote->*c.toggle)();
        // Compared with the earlier value and not with a fixed one, because the window may start
        // out shown or hidden.
        EXPECT_TRUE(WaitUntil([&] { return Skins(c.key) != was; }, 3000, Pump)) << c.name << " shown/hidden";
        (remote->*c.toggle)();
        // The second toggle also leaves the player as the test found it.
        EXPECT_TRUE(WaitUntil([&] { return Skins(c.key) == was; }, 3000, Pump)) << c.name << " back";
    }

    EXPECT_TRUE(remote->OffersWindowToggles()) << "the classic interface has both windows";
    StayOnTopThroughTheWindowManager(MainWindowId());
}

TEST_F(AudaciousTest, ShowStates)
{
    EnsurePlayer();
    // Looked up once while the window is in its normal state; the same id is then followed through
    // each change.
    const std::string id = MainWindowId();
    remote->ShowAmpWindow(1);
    EXPECT_TRUE(WaitUntil([&] { return XProperty(id, "WM_STATE").find("Iconic") != std::string::npos; }, 3000, Pump))
        << "minimised";
    remote->ShowAmpWindow(0);
    EXPECT_TRUE(WaitUntil([&] { return XProperty(id, "WM_STATE").find("Normal") != std::string::npos; }, 3000, Pump))
        << "restored";
    remote->ShowAmpWindow(2); // a fixed-size window: stays as it is
    remote->ShowAmpWindow(3); // no such mode
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(XProperty(id, "WM_STATE").find("Normal"), std::string::npos);
    // Still the same window, not a new one in its place.
    EXPECT_EQ(MainWindowId(), id);
}

TEST_F(AudaciousTest, CloseWinampQuitsThePlayer)
{
    EnsurePlayer();
    // Must be read before the close: once the name has no owner, the bus can no longer tell its
    // pid.
    const pid_t pid = PidOf(AudaciousName);
    remote->CloseWinamp();
    EXPECT_TRUE(WaitUntil([] { return !HasOwner(AudaciousName); }, 5000, Pump));
    // Giving up the bus name and ending the process are separate steps, so each gets its own wait.
    EXPECT_TRUE(WaitUntil([pid] { return ProcessGone(pid); }, 8000, Pump));
    EXPECT_EQ(remote->GetPosition(), 0) << "the old handle reaches nothing";
    EXPECT_FALSE(remote->IsStayOnTop());
    EXPECT_FALSE(remote->FindWinamp());
}

// The MPRIS test player's main window in the same session (Audacious has
// quit): "Stay on Top" is the window manager's state for any player, and an
// MPRIS player offers no window toggles, which send it nothing.
TEST_F(AudaciousTest, AnMprisPlayerWindowOnTopThroughTheWindowManager)
{
    const QString testName = QStringLiteral("org.mpris.MediaPlayer2.trackmilltest");
    // The earlier hook is kept, to be put back at the end.
    auto previous = platform::SetOpenCommandHook([](std::string_view mime) {
        return mime == "audio/mpeg" ? "\"" FAKE_MPRIS_PLAYER "\" \"%1\"" : std::string();
    });
    {
        // A remote of its own, in a block, so that it is gone before the hook is put back.
        TMP3Remote mpris(CreateDBusPlayerLink());
        ASSERT_TRUE(mpris.StartWinamp());
        session->Adopt(PidOf(testName));
        EXPECT_EQ(mpris.AmpWindow().Name, OwnerOf(testName));
        EXPECT_FALSE(mpris.OffersWindowToggles());

        std::string window;
        auto find = [&] {
            // Matches the class half of WM_CLASS, which stays the same whatever name the test
            // player is started with.
            for (const auto& id : ClientWindows())
                if (XProperty(id, "WM_CLASS").find("\"TrackmillTestPlayer\"") != std::string::npos)
                    return id;
            return std::string();
        };
        ASSERT_TRUE(WaitUntil([&] { return !(window = find()).empty(); }, 5000, Pump)) << "its window";
        auto above = [&] { return XProperty(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos; };
        ASSERT_FALSE(mpris.IsStayOnTop());
        mpris.SetStayOnTop(true);
        EXPECT_TRUE(WaitUntil([&] { return mpris.IsStayOnTop(); }, 3000, Pump)) << "always on top";
        EXPECT_TRUE(above());
        mpris.SetStayOnTop(false);
        EXPECT_TRUE(WaitUntil([&] { return !mpris.IsStayOnTop(); }, 3000, Pump)) << "no longer";
        EXPECT_FALSE(above());

        const auto calls = [&] {
            return Ask(testName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.trackmill.TestPlayer"),
                       QStringLiteral("Calls"))
                .toStringList();
        };
        // Taken just before the toggles, so calls logged earlier do not count.
        const QStringList before = calls();
        mpris.TogglePlaylistEditor();
        mpris.ToggleEqualizer();
        EXPECT_EQ(calls(), before) << "nothing reached the player";
        mpris.CloseWinamp();
        EXPECT_TRUE(WaitUntil([&] { return !HasOwner(testName); }, 5000, Pump));
    }
    platform::SetOpenCommandHook(previous);
}

} // namespace
