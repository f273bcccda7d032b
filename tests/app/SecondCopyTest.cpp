// The program started twice, for real, on a private X server and session
// bus with an MPRIS test player on it: the second copy ends on its own
// without ever showing a window and sends the player nothing; the first
// keeps running. The same file name in another folder is a second copy too;
// a copy under another file name runs beside the first.
#include "BusOracle.h"
#include "PlayerSession.h"
#include "LaunchWatch.h"
#include "QtApp.h"

#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace playertest;

namespace {

const QString PlayerName = QStringLiteral("org.mpris.MediaPlayer2.trackmilltest");

QStringList PlayerCalls()
{
    return Ask(PlayerName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.trackmill.TestPlayer"),
               QStringLiteral("Calls"))
        .toStringList();
}

class SecondCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new Session(true);
        if (!session->Ok)
            return;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = testsupport::NewApp<QGuiApplication>();
    }
    static void TearDownTestSuite()
    {
        delete app;
        delete session;
    }
    void SetUp() override { ASSERT_TRUE(session->Ok) << session->Error; }

    static Session* session;
    static QGuiApplication* app;
};
Session* SecondCopy::session = nullptr;
QGuiApplication* SecondCopy::app = nullptr;

TEST_F(SecondCopy, EndsWithoutAWindowAndSendsNothing)
{
    Child player;
    ASSERT_TRUE(player.Start({FAKE_MPRIS_PLAYER, "trackmilltest"}, session->Path("player.log")));
    ASSERT_TRUE(WaitUntil([] { return HasOwner(PlayerName); }, 10000));

    Child first;
    ASSERT_TRUE(first.Start({TRACKMILL_PROGRAM}, session->Path("first.log")));
    ASSERT_FALSE(windowshot::WaitForPaintedWindow("trackmill", first.Pid(), 20000).isNull())
        << "the first copy shows its window";
    // A window manager that comes up late reparents the window meanwhile:
    // it is looked for again until it is found in its place.
    TX11Windows x11;
    TX11Windows::Window firstWindow = 0;
    ASSERT_TRUE(WaitUntil([&] { return (firstWindow = x11.FindMainWindow("trackmill", first.Pid())) != 0; }, 10000));

    // Copies that must end: the same file, and the same file name elsewhere.
    const std::string elsewhere = session->Path("elsewhere");
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(TRACKMILL_PROGRAM, elsewhere + "/trackmill");
    for (const std::string& program : {std::string(TRACKMILL_PROGRAM), elsewhere + "/trackmill"}) {
        MapWatch maps;
        ASSERT_TRUE(maps.Ok);
        maps.Maps();
        Child second;
        ASSERT_TRUE(second.Start({program}, session->Path("second.log")));
        int mapped = 0;
        const int status = WaitForEnd(second.Pid(), 15000, [&] { mapped += maps.Maps(); });
        QThread::msleep(100);
        mapped += maps.Maps();
        EXPECT_EQ(status, 0) << program << " ends on its own";
        EXPECT_EQ(mapped, 0) << program << " never shows a window";
        EXPECT_FALSE(ProcessGone(first.Pid())) << "the first copy keeps running";
        EXPECT_EQ(x11.FindMainWindow("trackmill", first.Pid()), firstWindow);
    }

    // Another file name is another program: it runs beside the first.
    const std::string renamed = session->Path("trackmill-two");
    std::filesystem::copy_file(TRACKMILL_PROGRAM, renamed);
    Child other;
    ASSERT_TRUE(other.Start({renamed}, session->Path("other.log")));
    EXPECT_FALSE(windowshot::WaitForPaintedWindow("trackmill", other.Pid(), 20000).isNull())
        << "the renamed copy shows its window";
    EXPECT_FALSE(ProcessGone(other.Pid()));
    other.Stop();

    // After the first copy has ended, a new start runs normally.
    first.Stop();
    Child again;
    ASSERT_TRUE(again.Start({TRACKMILL_PROGRAM}, session->Path("again.log")));
    EXPECT_FALSE(windowshot::WaitForPaintedWindow("trackmill", again.Pid(), 20000).isNull());
    again.Stop();

    EXPECT_TRUE(HasOwner(PlayerName));
    EXPECT_EQ(PlayerCalls(), QStringList()) << "no copy sent the player anything";
}

} // namespace
