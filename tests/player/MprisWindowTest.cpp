// The remote and the main window of an MPRIS player (the test player) under
// a window manager: "Stay on Top" is the window manager's always-on-top
// state, set and cleared; the playlist-editor and equalizer toggles do not
// exist for such a player and send nothing.
#include "BusOracle.h"
#include "PlayerSession.h"

#include "platform/MimeApps.h"
#include "remote/DBusPlayerLink.h"
#include "remote/MP3Remote.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace {

const QString TestName = QStringLiteral("org.mpris.MediaPlayer2.trackmilltest");

// The test player's window, by its WM_CLASS.
std::string PlayerWindow()
{
    for (const auto& id : ClientWindows())
        if (XProperty(id, "WM_CLASS").find("\"TrackmillTestPlayer\"") != std::string::npos)
            return id;
    return {};
}

bool Above(const std::string& window)
{
    return XProperty(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
}

QStringList Calls()
{
    return Ask(TestName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.trackmill.TestPlayer"),
               QStringLiteral("Calls"))
        .toStringList();
}

TEST(MprisWindow, StayOnTopThroughTheWindowManagerAndNoWindowToggles)
{
    Session session(true);
    ASSERT_TRUE(session.Ok) << session.Error;
    int argc = 1;
    char arg0[] = "player_mpris_window_test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    auto previous = platform::SetOpenCommandHook([](std::string_view mime) {
        return mime == "audio/mpeg" ? "\"" FAKE_MPRIS_PLAYER "\" \"%1\"" : std::string();
    });
    {
        TMP3Remote remote(CreateDBusPlayerLink());
        EXPECT_TRUE(remote.OffersWindowToggles()) << "before any player is found";
        ASSERT_TRUE(remote.StartWinamp());
        session.Adopt(PidOf(TestName));
        EXPECT_FALSE(remote.OffersWindowToggles()) << "an MPRIS player has no such windows";

        std::string window;
        ASSERT_TRUE(WaitUntil([&] { return !(window = PlayerWindow()).empty(); }, 5000, Pump)) << "its window";
        ASSERT_FALSE(remote.IsStayOnTop());
        remote.SetStayOnTop(true);
        EXPECT_TRUE(WaitUntil([&] { return remote.IsStayOnTop(); }, 3000, Pump)) << "always on top";
        EXPECT_TRUE(Above(window));
        remote.SetStayOnTop(false);
        EXPECT_TRUE(WaitUntil([&] { return !remote.IsStayOnTop(); }, 3000, Pump)) << "no longer";
        EXPECT_FALSE(Above(window));

        const QStringList before = Calls();
        remote.TogglePlaylistEditor();
        remote.ToggleEqualizer();
        EXPECT_EQ(Calls(), before) << "nothing reached the player";
        remote.CloseWinamp();
        EXPECT_TRUE(WaitUntil([] { return !HasOwner(TestName); }, 5000, Pump));
    }
    platform::SetOpenCommandHook(previous);
}

} // namespace
