/*
 * Looks at how paths map to mount points, how desktop entries and MIME lists become a command for
 * a file, and how child programs are run. Outside state is replaced where it can be: hooks supply
 * the mounts and a default handler, XDG variables point into a TempDir, and a script in front of
 * PATH plays xdg-open. These belong to the process, so a test has to undo its own before it ends.
 * One MIME test sets no hook and needs a real xdg-mime.
 */
#include "platform/MimeApps.h"
#include "platform/Mounts.h"
#include "platform/Process.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

using namespace platform;

TEST(Mounts, RemoveMountPointKeepsTheFollowingSlash)
{
    auto previous = SetMountsHook([] {
        return std::vector<MountEntry>{{"/", "ext4", "/dev/sda1", 0},
                                       {"/media/usb", "vfat", "/dev/sdb1", 0},
                                       {"/media/usb2", "vfat", "/dev/sdc1", 0}};
    });
    struct Case { const char* path; const char* mount; const char* without; };
    // A mount point matches only up to a slash, and the longest match wins: /media/usbx starts
    // with the letters of /media/usb but belongs to the root. Nothing is removed for the root, so
    // the path keeps its leading slash.
    const Case cases[] = {
        {"/media/usb/Music/a.mp3", "/media/usb", "/Music/a.mp3"},
        {"/media/usb2/a.mp3", "/media/usb2", "/a.mp3"},
        {"/media/usbx/a.mp3", "/", "/media/usbx/a.mp3"},
        {"/home/u/a.mp3", "/", "/home/u/a.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MountPointOf(c.path), c.mount) << c.path;
        EXPECT_EQ(RemoveMountPoint(c.path), c.without) << c.path;
    }
    SetMountsHook(previous);
    EXPECT_FALSE(ReadMounts().empty());
}

TEST(MimeApps, ExecLinesBecomeRegistryStyleCommands)
{
    struct Case { const char* exec; const char* command; };
    // %f, %F and %U each become one quoted %1, %i vanishes and %% is a plain percent sign. A bare
    // program name is looked up on PATH, so the last case expects sh to be found in /usr/bin
    // first.
    const Case cases[] = {
        {"/opt/player/play %U", "\"/opt/player/play\" \"%1\""},
        {"/opt/p -e %f --icon %i", "\"/opt/p\" -e \"%1\" --icon"},
        {"\"/opt/my player/p\" %F", "\"/opt/my player/p\" \"%1\""},
        {"/opt/p 100%%", "\"/opt/p\" 100%"},
        {"sh", "\"/usr/bin/sh\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegistryStyleCommand(c.exec), c.command) << c.exec;
}

TEST(MimeApps, OwnDesktopEntryIsNeverTheHandler)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "applications/trackmill.desktop", "[Desktop Entry]\nExec=trackmill %F\n");
    // A subfolder becomes part of the entry's id with a dash, so this file is
    // vendor-player.desktop. Exec is taken from the [Desktop Entry] group; the one in the action
    // group must not win.
    testsupport::WriteFile(dir / "applications/vendor/player.desktop",
                           "[Desktop Entry]\nName=P\nExec=/opt/player %U\n[Desktop Action x]\nExec=/bad\n");
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "none").c_str(), 1);
    const char* handler = "trackmill.desktop";
    // handler is captured by reference, so each assignment below changes the next answer. The hook
    // must be gone before the test returns, as it would then refer to a dead local.
    auto previous = SetMimeQueryHook([&](std::string_view) { return std::string(handler); });
    EXPECT_EQ(OpenCommandFor("audio/mpeg"), "") << "no other handler is registered";
    handler = "vendor-player.desktop";
    EXPECT_EQ(OpenCommandFor("audio/mpeg"), "\"/opt/player\" \"%1\"");
    handler = "";
    EXPECT_EQ(OpenCommandFor("audio/mpeg"), "");
    SetMimeQueryHook(previous);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        unsetenv(name);
}

// Trackmill registers for audio/mpeg, so on a desktop where no player was
// chosen it may be the default: the player is then the next handler the
// MIME database registers, never Trackmill.
TEST(MimeApps, NextHandlerWhenTrackmillIsTheDefault)
{
    testsupport::TempDir dir;
    const std::string config = dir / "config", user = dir / "user", system = dir / "system";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    setenv("XDG_DATA_DIRS", system.c_str(), 1);
    // A named desktop may bring its own mimeapps.list, which would be read ahead of the one
    // written here.
    unsetenv("XDG_CURRENT_DESKTOP");
    testsupport::WriteFile(system + "/applications/trackmill.desktop", "[Desktop Entry]\nExec=trackmill %F\n");
    for (const char* player : {"alpha", "beta", "gamma"})
        testsupport::WriteFile(system + "/applications/" + player + ".desktop",
                               std::string("[Desktop Entry]\nExec=/opt/") + player + " %U\n");
    // update-desktop-database's index: Trackmill first, as its name sorts.
    testsupport::WriteFile(system + "/applications/mimeinfo.cache",
                           "[MIME Cache]\naudio/mpeg=trackmill.desktop;gone.desktop;gamma.desktop;beta.desktop;\n"
                           "audio/x-mpegurl=alpha.desktop;\n");
    struct Case {
        const char* name;
        std::string userList; // $XDG_CONFIG_HOME/mimeapps.list
        std::string command;
    };
    // The user's defaults come first, then added associations, then the index; removed ones are
    // left out. In the first case trackmill is passed over and gone has no desktop file, so gamma
    // is taken. With gamma removed the search goes on to beta.
    const Case cases[] = {
        {"the index's next entry that exists", "[Default Applications]\naudio/mpeg=trackmill.desktop\n",
         "\"/opt/gamma\" \"%1\""},
        {"added associations before the index",
         "[Default Applications]\naudio/mpeg=trackmill.desktop\n[Added Associations]\naudio/mpeg=beta.desktop;\n",
         "\"/opt/beta\" \"%1\""},
        {"a later default before associations",
         "[Default Applications]\naudio/mpeg=trackmill.desktop;alpha.desktop;\n"
         "[Added Associations]\naudio/mpeg=beta.desktop;\n",
         "\"/opt/alpha\" \"%1\""},
        {"removed associations skipped",
         "[Default Applications]\naudio/mpeg=trackmill.desktop\n[Removed Associations]\naudio/mpeg=gamma.desktop;\n",
         "\"/opt/beta\" \"%1\""},
        {"Trackmill's entry under another vendor name skipped too",
         "[Default Applications]\naudio/mpeg=trackmill.desktop\n[Added Associations]\n"
         "audio/mpeg=example.qwsoft.trackmill.desktop;\n",
         "\"/opt/gamma\" \"%1\""},
    };
    // Through the real xdg-mime, which reads the same lists.
    ASSERT_FALSE(FindOnPath("xdg-mime").empty());
    for (const Case& c : cases) {
        testsupport::WriteFile(config + "/mimeapps.list", c.userList);
        // Makes sure Trackmill really is the default; otherwise the next check would not reach the
        // fallback.
        EXPECT_EQ(DefaultHandlerOf("audio/mpeg"), "trackmill.desktop") << c.name;
        EXPECT_EQ(OpenCommandFor("audio/mpeg"), c.command) << c.name;
    }
    // Another player chosen: taken as it is.
    testsupport::WriteFile(config + "/mimeapps.list", "[Default Applications]\naudio/mpeg=alpha.desktop\n");
    EXPECT_EQ(OpenCommandFor("audio/mpeg"), "\"/opt/alpha\" \"%1\"");
    // This list is unfiltered: it keeps Trackmill and the entry without a file, which
    // OpenCommandFor passes over. alpha leads because the user's default precedes the index.
    EXPECT_EQ(RegisteredHandlersOf("audio/mpeg"),
              (std::vector<std::string>{"alpha.desktop", "trackmill.desktop", "gone.desktop", "gamma.desktop",
                                        "beta.desktop"}));
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        unsetenv(name);
}

TEST(Process, ShellOpenMapsXdgOpenExitCodes)
{
    testsupport::TempDir dir;
    // A stand-in xdg-open on PATH that exits with the status its argument names.
    testsupport::WriteFile(dir / "xdg-open", "#!/bin/sh\n[ \"$1\" = slow ] && sleep 3\nexit \"$1\"\n");
    chmod((dir / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH");
    setenv("PATH", (dir.Path().string() + ":" + oldPath).c_str(), 1);
    struct Case { const char* arg; int result; };
    // Exit status 0 gives 42. The slow case sleeps three seconds and would then exit with an
    // error, yet also gives 42: ShellOpen stops waiting before that and treats a program still
    // running like status 0.
    const Case cases[] = {{"0", 42}, {"2", 2}, {"3", 31}, {"4", 31}, {"1", 1}, {"slow", 42}};
    for (const auto& c : cases)
        EXPECT_EQ(ShellOpen(c.arg), c.result) << c.arg;
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Process, RunCaptureIsBounded)
{
    // One argument with a space has to arrive whole: split in two, printf would print only the a.
    EXPECT_EQ(RunCapture("printf", {"a b"}).value_or("?"), "a b");
    EXPECT_FALSE(RunCapture("sleep", {"5"}, 200).has_value());
    EXPECT_FALSE(RunCapture("false", {}).has_value());
    EXPECT_FALSE(RunCapture("/nonexistent/program", {}).has_value());
    EXPECT_EQ(FindOnPath("definitely-not-a-program-here"), "");
}
