// The remote against a real MPRIS 2 player on a private session bus: the
// generic path of the player link (no X server: window calls do nothing).
#include "BusOracle.h"
#include "PlayerSession.h"
#include "QtApp.h"

#include "platform/MimeApps.h"
#include "remote/DBusPlayerLink.h"
#include "remote/MP3Remote.h"

#include <gtest/gtest.h>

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
    const std::int32_t paused = remote->GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(remote->GetPosition(), paused) << "stands still while paused";
    remote->Stop();
    EXPECT_EQ(remote->GetPosition(), 0);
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

TEST_F(MprisPlayerTest, APlayerThatStopsAnsweringCostsOneTimeout)
{
    EnsurePlayer();
    const pid_t pid = PidOf(TestName);
    ASSERT_GT(pid, 0);
    kill(pid, SIGSTOP);
    const auto start = Clock::now();
    const std::int32_t position = remote->GetPosition();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    kill(pid, SIGCONT);
    EXPECT_EQ(position, 0);
    EXPECT_LT(took, 2000) << "bounded by the call's timeout, not a hang";
    EXPECT_TRUE(WaitUntil([] { return remote->CheckRunning(); }, 3000, Pump)) << "answers again";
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
    EXPECT_EQ(remote->GetPosition(), 0) << "and reaches nothing";
    EXPECT_FALSE(remote->CheckRunning());
    EXPECT_FALSE(remote->FindWinamp());
    EXPECT_TRUE(remote->AmpWindow().IsNull());
}

} // namespace
