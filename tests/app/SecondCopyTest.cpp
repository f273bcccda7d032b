// The program started twice, for real, on a private X server and session
// bus with an MPRIS test player on it: the second copy ends on its own
// without ever showing a window and sends the player nothing; the first
// keeps running. The same file name in another folder is a second copy too;
// a copy under another file name runs beside the first.
#include "BusOracle.h"
#include "PlayerSession.h"
#include "QtApp.h"

#include "tools/WindowShot.h"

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

// Counts the windows mapped on the screen (children of the root: top-level
// windows, or the frames the window manager puts around them) while it lives.
class MapWatch {
public:
    MapWatch()
    {
        FConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr);
        free(sync);
        Ok = true;
    }
    ~MapWatch() { xcb_disconnect(FConnection); }
    // Maps reported since the last call.
    int Maps()
    {
        int maps = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY)
                ++maps;
            free(e);
        }
        return maps;
    }
    bool Ok = false;

private:
    xcb_connection_t* FConnection = nullptr;
};

// Waits (bounded) for `pid` to end; its exit status, or -1 when it had to be
// killed or did not exit normally. Meanwhile `watch` runs every 10 ms.
int WaitForEnd(pid_t pid, int timeoutMs, const std::function<void()>& watch)
{
    int status = 0;
    const bool ended = WaitUntil(
        [&] {
            watch();
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        timeoutMs);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    TX11Windows x11;
    const TX11Windows::Window firstWindow = x11.FindMainWindow("trackmill", first.Pid());
    ASSERT_NE(firstWindow, 0u);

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
