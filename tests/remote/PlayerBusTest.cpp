// Pieces of the real player link that need no running player.
#include "remote/DBusPlayerLink.h"
#include "remote/MP3Remote.h"
#include "remote/PlayerBus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using TPlayer = TBusPlayer;

// The path goes in as raw bytes and is escaped one byte at a time with upper-case hex digits:
// \xC3\xA9 becomes %C3%A9, and a lone \xE9 becomes %E9 without any check that it is UTF-8. The
// slash stays as it is, since it separates the parts of the path.
TEST(PlayerBus, FileUriEncodesEveryByteOutsideTheUnreservedSet)
{
    struct Case {
        const char* name;
        std::string path;
        const char* uri;
    } cases[] = {
        {"plain", "/music/a.mp3", "file:///music/a.mp3"},
        {"blank, percent, hash, question mark", "/a b/%#?.mp3", "file:///a%20b/%25%23%3F.mp3"},
        {"UTF-8 pair", "/\xC3\xA9.mp3", "file:///%C3%A9.mp3"},
        {"a byte that is no UTF-8", "/\xE9.mp3", "file:///%E9.mp3"},
        {"unreserved kept", "/A-Z_a.z~0", "file:///A-Z_a.z~0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playerbus::FileUri(c.path).toStdString(), c.uri) << c.name;
}

TEST(PlayerBus, ChoosePlayerPrefersTheRegisteredThenAudaciousThenSorted)
{
    const TPlayer amarok{":1.3", "org.mpris.MediaPlayer2.amarok", false, 0, "amarok"};
    const TPlayer audacious{":1.4", "org.atheme.audacious", true, 0, "audacious"};
    const TPlayer vlc{":1.5", "org.mpris.MediaPlayer2.vlc", false, 0, "vlc"};
    // Carries the real process id of this test, so its executable can be looked up. The name zzz
    // does not occur in the test program's path, which leaves the process as the only way to match
    // it.
    TPlayer self{":1.6", "org.mpris.MediaPlayer2.zzz", false, getpid(), "zzz"};
    char exe[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    // The assertion stops a result of -1 from being cast to a huge size.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string selfExe(exe, static_cast<std::size_t>(n));

    struct Case {
        const char* name;
        std::vector<TPlayer> players;
        std::string program;
        const char* chosen; // unique name, nullptr for none
    } cases[] = {
        {"none", {}, "", nullptr},
        {"only one, registered or not", {vlc}, "/usr/bin/amarok", ":1.5"},
        {"Audacious before the sorted first", {amarok, audacious, vlc}, "", ":1.4"},
        {"registered by program name", {amarok, audacious, vlc}, "/usr/bin/vlc", ":1.5"},
        {"registered by the executable of its process", {amarok, audacious, self}, selfExe, ":1.6"},
        {"registered program not on the bus", {amarok, audacious, vlc}, "/usr/bin/rhythmbox", ":1.4"},
        {"no Audacious: first in sorted order", {amarok, vlc}, "", ":1.3"},
    };
    for (const auto& c : cases) {
        const TPlayer* p = playerbus::ChoosePlayer(c.players, c.program);
        if (!c.chosen) {
            EXPECT_EQ(p, nullptr) << c.name;
            continue;
        }
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->Unique, c.chosen) << c.name;
    }
}

// Without a session bus and without an X server the real link answers
// nothing, at once, and never throws.
TEST(DBusPlayerLink, WithoutBusOrDisplayNothingIsReached)
{
    // Both variables must be set before the application and the links exist, so that no connection
    // is tried with the caller's values. They stay changed for the rest of the process.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trackmill-no-bus", 1);
    unsetenv("DISPLAY");
    // QCoreApplication keeps references to argc and argv, so both are locals declared before it
    // and outlive it.
    int argc = 1;
    char arg0[] = "remote_test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);

    TMP3Remote remote(CreateDBusPlayerLink());
    EXPECT_FALSE(remote.FindWinamp());
    EXPECT_TRUE(remote.AmpWindow().IsNull());
    EXPECT_EQ(remote.GetPosition(), 0);
    EXPECT_FALSE(remote.IsStayOnTop());
    // These three calls return nothing to check; they pass by coming back without an exception
    // although no player was found.
    remote.TogglePlaylistEditor();
    remote.ShowAmpWindow(0);
    remote.SendPlaylistFile("/x.mp3");

    TDBusPlayerLink link;
    EXPECT_TRUE(link.FindWindow(AmpWindowClass).IsNull());
    EXPECT_EQ(link.SendMessage(TWindowHandle{":1.1"}, WM_USER, 0, 0), 0) << "a player never found";
    std::string why;
    EXPECT_FALSE(link.CreateProcess({}, why));
    // Depends on the call before it: the empty command started no process, so there is nothing to
    // wait for.
    EXPECT_FALSE(link.WaitForInputIdle(why)) << "at once: nothing was started";
    EXPECT_EQ(why, "Nothing was started.");
    auto command = [](std::vector<std::string> arguments) {
        platform::TStartCommand c;
        c.Arguments = std::move(arguments);
        return c;
    };
    EXPECT_FALSE(link.CreateProcess(command({"/nonexistent/player", "--flag"}), why));
    EXPECT_EQ(why, "The program /nonexistent/player was not found.");
    // A program that starts and fails: no bus to find a player on.
    ASSERT_TRUE(link.CreateProcess(command({"false"}), why));
    // The start itself succeeded, so the reason given is the missing bus and not a failed start.
    EXPECT_FALSE(link.WaitForInputIdle(why));
    EXPECT_EQ(why, "There is no session bus to find the player on.");
}

} // namespace
