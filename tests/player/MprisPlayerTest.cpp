// The remote against a real MPRIS 2 player on a private session bus: the
// generic path of the player link (no X server: window calls do nothing).
#include "BusOracle.h"
#include "PlayerSession.h"
#include "QtApp.h"

#include "platform/MimeApps.h"
#include "remote/DBusPlayerLink.h"
#include "remote/MP3Remote.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace playertest;

namespace {

const QString TestName = QStringLiteral("org.mpris.MediaPlayer2.trackmilltest");

class MprisPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new Session(false);
        app = testsupport::NewApp<QCoreApplication>();
        // The registered player: the test player's program.
        platform::SetOpenCommandHook([](std::string_view mime) {
            return mime == "audio/mpeg" ? "\"" FAKE_MPRIS_PLAYER "\" \"%1\"" : std::string();
        });
        remote = new TMP3Remote(CreateDBusPlayerLink());
    }
    static void TearDownTestSuite()
    {
        delete remote;
        platform::SetOpenCommandHook({});
        delete session; // stops the player, the bus and all
        delete app;
    }
    void SetUp() override { ASSERT_TRUE(session->Ok) << session->Error; }

    // The test player, started through the remote when it is not running.
    static void EnsurePlayer()
    {
        if (HasOwner(TestName) && remote->FindWinamp())
            return;
        ASSERT_TRUE(remote->StartWinamp());
        session->Adopt(PidOf(TestName));
    }
    static QStringList Calls()
    {
        return Ask(TestName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.trackmill.TestPlayer"),
                   QStringLiteral("Calls"))
            .toStringList();
    }
    // Lets the replies the remote awaits come in: the position is read
    // asynchronously, so a command's effect shows once its fresh reading has
    // arrived through the event loop.
    static void Settle() { WaitUntil([] { return false; }, 150, Pump); }
    static QString Status()
    {
        return Ask(TestName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")})
            .toString();
    }

    static Session* session;
    static QCoreApplication* app;
    static TMP3Remote* remote;
};
Session* MprisPlayerTest::session = nullptr;
QCoreApplication* MprisPlayerTest::app = nullptr;
TMP3Remote* MprisPlayerTest::remote = nullptr;

TEST_F(MprisPlayerTest, StartWinampLaunchesTheRegisteredPlayerAndFindsIt)
{
    ASSERT_FALSE(HasOwner(TestName));
    EXPECT_FALSE(remote->FindWinamp()) << "no player on the bus yet";
    int fired = 0;
    remote->OnAmpFound = [&](TMP3Remote&) { ++fired; };
    ASSERT_TRUE(remote->StartWinamp());
    remote->OnAmpFound = nullptr;
    session->Adopt(PidOf(TestName));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(remote->AmpFound());
    EXPECT_EQ(remote->AmpWindow().Name, OwnerOf(TestName)) << "the handle is the player's unique bus name";
    EXPECT_EQ(remote->GetVersion(), 1) << "an MPRIS player that answers but has no version";
    const std::string program = FAKE_MPRIS_PLAYER;
    EXPECT_EQ(remote->WinampDir(), program.substr(0, program.rfind('/') + 1));
}

TEST_F(MprisPlayerTest, TransportPositionAndSeek)
{
    EnsurePlayer();
    remote->Play();
    EXPECT_EQ(Status(), "Playing");
    ASSERT_TRUE(WaitUntil([] { return remote->GetPosition() >= 300; }, 3000, Pump)) << "the position runs";

    const std::int32_t before = remote->GetPosition();
    remote->Seek5s(true);
    EXPECT_EQ(Calls().last(), "Seek 5000000");
    EXPECT_GE(remote->GetPosition(), before + 5000);
    remote->Seek5s(false);
    EXPECT_EQ(Calls().last(), "Seek -5000000");
    EXPECT_LT(remote->GetPosition(), before + 1000);

    // Near the start a step back goes to the start, not before it.
    remote->Stop();
    EXPECT_EQ(Status(), "Stopped");
    EXPECT_EQ(remote->GetPosition(), 0);
    remote->Play();
    ASSERT_TRUE(WaitUntil([] { return remote->GetPosition() >= 200; }, 3000, Pump));
    remote->Seek5s(false);
    const QString seek = Calls().last();
    ASSERT_TRUE(seek.startsWith("Seek -")) << seek.toStdString();
    const qlonglong offset = seek.mid(5).toLongLong();
    EXPECT_GT(offset, -5000000) << "clamped at the start";
    EXPECT_LE(offset, -200000);
    EXPECT_LT(remote->GetPosition(), 200);

    remote->Pause();
    EXPECT_EQ(Status(), "Paused");
    Settle();
    const std::int32_t paused = remote->GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(remote->GetPosition(), paused) << "stands still while paused";
    remote->Stop();
    EXPECT_EQ(remote->GetPosition(), 0);
}

TEST_F(MprisPlayerTest, ASeekElsewhereIsFollowedAtOnce)
{
    EnsurePlayer();
    remote->Play();
    ASSERT_TRUE(WaitUntil([] { return remote->GetPosition() >= 100; }, 3000, Pump));
    Settle();
    // Someone else seeks 60 s on; nothing asks for the position meanwhile.
    // The player's Seeked signal brings a fresh reading in: the first read
    // afterwards shows the jump (without the signal it would show the old
    // reading, advanced by at most 2 s).
    const std::int32_t before = remote->GetPosition();
    Ask(TestName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Player"),
        QStringLiteral("Seek"), {qlonglong(60000000)});
    Settle();
    EXPECT_GE(remote->GetPosition(), before + 60000);
    remote->Stop();
}

TEST_F(MprisPlayerTest, HandOverOpensTheFileUri)
{
    EnsurePlayer();
    remote->SendPlaylistFile("/music/\xC3\xA9t\xC3\xA9 #1.mp3");
    EXPECT_EQ(Calls().last(), "OpenUri file:///music/%C3%A9t%C3%A9%20%231.mp3");
    const int before = Calls().size();
    remote->SendPlaylistFile("");
    EXPECT_EQ(Calls().size(), before) << "an empty name opens nothing";
}

// The file the player plays, asked for with the position readings the panel
// takes anyway: the track's xesam:url, decoded; a player that names no file;
// nothing once no longer asked.
TEST_F(MprisPlayerTest, PlayingFileComesWithTheReadings)
{
    EnsurePlayer();
    auto test = [](const char* method, const QVariantList& args) {
        Ask(TestName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.trackmill.TestPlayer"),
            QString::fromLatin1(method), args);
    };
    // As the panel's ticks do: a position every 50 ms, the file looked at.
    auto waitFor = [](const TPlayingFile& expected) {
        return WaitUntil([&] {
            remote->GetPosition();
            return remote->PlayingFile() == expected;
        }, 3000, [] {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        });
    };
    EXPECT_EQ(remote->PlayingFile(), TPlayingFile{}) << "not asked yet";
    remote->AskPlayingFile(true);

    const struct Case {
        const char* Name;
        std::string Path;
    } cases[] = {
        {"a plain path", "/music/one.mp3"},
        {"escaped bytes", "/music/\xC3\xA9t\xC3\xA9 #1 100%.mp3"},
        {"a byte that is no UTF-8", "/music/caf\xE9.mp3"},
    };
    for (const Case& c : cases) {
        remote->SendPlaylistFile(c.Path); // the test player plays what it is handed
        EXPECT_TRUE(waitFor({TPlayingFileState::pfFile, c.Path})) << c.Name;
    }

    test("SetNamesFiles", {false});
    EXPECT_TRUE(waitFor({TPlayingFileState::pfUnnamed, {}})) << "a track whose Metadata has no xesam:url";
    test("SetNamesFiles", {true});
    EXPECT_TRUE(waitFor({TPlayingFileState::pfFile, "/music/caf\xE9.mp3"}));

    remote->AskPlayingFile(false);
    EXPECT_EQ(remote->PlayingFile(), TPlayingFile{}) << "no longer asked";
}

TEST_F(MprisPlayerTest, NoTogglesForOtherPlayersAndNoWindowWithoutX)
{
    EnsurePlayer();
    const QStringList before = Calls();
    remote->TogglePlaylistEditor();
    remote->ToggleEqualizer();
    remote->SetStayOnTop(true);
    EXPECT_FALSE(remote->IsStayOnTop());
    remote->ShowAmpWindow(1);
    remote->ShowAmpWindow(2);
    EXPECT_EQ(Calls(), before);
    remote->ShowAmpWindow(0);
    EXPECT_EQ(Calls().last(), "Raise") << "restore raises the player";
}

TEST_F(MprisPlayerTest, ChoosesAmongSeveralPlayers)
{
    EnsurePlayer();
    Child aaa, zzz;
    aaa.Start({FAKE_MPRIS_PLAYER, "aaa"}, session->Path("aaa.log"));
    zzz.Start({FAKE_MPRIS_PLAYER, "zzz"}, session->Path("zzz.log"));
    ASSERT_TRUE(WaitUntil([] { return HasOwner("org.mpris.MediaPlayer2.aaa") && HasOwner("org.mpris.MediaPlayer2.zzz"); },
                          5000, Pump));

    struct Case {
        const char* name;
        std::string command;
        QString chosen;
    } cases[] = {
        {"registered program by name", "\"/opt/zzz/zzz\" \"%1\"", "org.mpris.MediaPlayer2.zzz"},
        {"nothing registered: first in sorted order", "", "org.mpris.MediaPlayer2.aaa"},
    };
    for (const auto& c : cases) {
        auto previous = platform::SetOpenCommandHook([&](std::string_view) { return c.command; });
        EXPECT_TRUE(remote->FindWinamp()) << c.name;
        EXPECT_EQ(remote->AmpWindow().Name, OwnerOf(c.chosen)) << c.name;
        platform::SetOpenCommandHook(previous);
    }
    aaa.Stop();
    zzz.Stop();
    EXPECT_TRUE(remote->FindWinamp());
    EXPECT_EQ(remote->AmpWindow().Name, OwnerOf(TestName));
}

TEST_F(MprisPlayerTest, AFrozenPlayerNeverHoldsTheCaller)
{
    EnsurePlayer();
    remote->Play();
    ASSERT_TRUE(WaitUntil([] { return remote->GetPosition() >= 200; }, 3000, Pump));
    Settle();
    const pid_t pid = PidOf(TestName);
    ASSERT_GT(pid, 0);
    kill(pid, SIGSTOP);

    // A question that needs the answer waits with the event loop running:
    // an event posted before it is handled while it waits, and it gives up.
    bool handled = false, handledInside = false, asking = true;
    QTimer::singleShot(0, [&] {
        handled = true;
        handledInside = asking;
    });
    EXPECT_FALSE(remote->CheckRunning()) << "a frozen player does not answer";
    asking = false;
    EXPECT_TRUE(handled && handledInside) << "the event loop ran while the question waited";

    // The position never waits: it advances from the last reading for at
    // most 2 s, then stands, and the remote goes on asking.
    const std::int32_t start = remote->GetPosition();
    const auto frozenAt = Clock::now();
    std::int32_t atOne = 0, atTwoAndHalf = 0, last = 0;
    long longestMs = 0;
    while (Clock::now() - frozenAt < std::chrono::milliseconds(3000)) {
        const auto before = Clock::now();
        last = remote->GetPosition();
        longestMs = std::max<long>(longestMs, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
        const auto since = Clock::now() - frozenAt;
        if (!atOne && since >= std::chrono::milliseconds(1000))
            atOne = last;
        if (!atTwoAndHalf && since >= std::chrono::milliseconds(2500))
            atTwoAndHalf = last;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGCONT);
    EXPECT_LT(longestMs, 50) << "a read of the position does not wait for the player";
    EXPECT_GE(atOne, start + 800) << "still advancing after 1 s";
    EXPECT_EQ(last, atTwoAndHalf) << "standing after 2 s";
    EXPECT_LE(last, start + 2100);
    EXPECT_TRUE(WaitUntil([] { return remote->CheckRunning(); }, 3000, Pump)) << "answers again";
    EXPECT_TRUE(WaitUntil([&] { return remote->GetPosition() > last + 500; }, 3000, Pump))
        << "the position follows the player again";
}

TEST_F(MprisPlayerTest, CloseWinampQuitsThePlayer)
{
    EnsurePlayer();
    const pid_t pid = PidOf(TestName);
    const TWindowHandle window = remote->AmpWindow();
    remote->CloseWinamp();
    EXPECT_TRUE(WaitUntil([] { return !HasOwner(TestName); }, 5000, Pump));
    EXPECT_TRUE(WaitUntil([pid] { return ProcessGone(pid); }, 5000, Pump));
    EXPECT_EQ(remote->AmpWindow(), window) << "the handle stays after a close";
    EXPECT_TRUE(WaitUntil([] { return remote->GetPosition() == 0; }, 2000, Pump)) << "and reaches nothing";
    EXPECT_FALSE(remote->CheckRunning());
    EXPECT_FALSE(remote->FindWinamp());
    EXPECT_TRUE(remote->AmpWindow().IsNull());
}

} // namespace
