/*
 * Turns Exec values of desktop entries into argument lists, argument lists into one line of text,
 * and a MIME type into the command that starts its default handler. The first two are checked by
 * plain calls with fixed input. The last builds an entry in a temporary folder, points the XDG
 * variables there and answers the MIME query through a hook, so the user's own settings play no
 * part. Hook and variables belong to the whole process and are therefore undone at the end.
 */
#include "platform/DesktopExec.h"
#include "platform/MimeApps.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;
using Args = std::vector<std::string>;

TEST(DesktopExec, ExecValuesAsArguments)
{
    // Icon, name and location of the entry, which fill in %i, %c and %k.
    const TDesktopEntryFacts facts{"vlc", "VLC media player", "/usr/share/applications/vlc.desktop"};
    // Two passes show in the cases. The key file's escapes go first, so \s is already a blank when
    // the words are split: a\sb gives two arguments, "play\sit" in quotes gives one. In the same
    // way \\$c becomes \$c in the first pass and $c in the second. For %%u the pair is used up as
    // a percent sign, and the u after it is plain text.
    struct Case {
        const char* name;
        const char* exec;
        Args args;
    } cases[] = {
        {"options before a file code", "vlc --started-from-file %U", {"vlc", "--started-from-file"}},
        {"a separator left before the files", "mpv --player-operation-mode=pseudo-gui -- %U",
         {"mpv", "--player-operation-mode=pseudo-gui", "--"}},
        {"a quoted program with a blank", R"("/opt/My Player/play" %f)", {"/opt/My Player/play"}},
        {"escapes inside quotes", R"(sh "a \"b\" \\$c \\`d\\`")", {"sh", R"(a "b" $c `d`)"}},
        {"the key file's own escapes, then the quoting", R"("play\sit" --title="x\ty" a\sb)", {"play it", "--title=x\ty", "a", "b"}},
        {"every file code gives nothing", "p %f %F %u %U", {"p"}},
        {"a code inside a word goes, the word stays", "p --file=%f", {"p", "--file="}},
        {"icon, name, location", "p %i --name=%c --from=%k",
         {"p", "--icon", "vlc", "--name=VLC media player", "--from=/usr/share/applications/vlc.desktop"}},
        {"deprecated and unknown codes", "p %d %D %n %N %v %m %z", {"p"}},
        {"a percent sign", "p 100%% %%u", {"p", "100%", "%u"}},
        {"a code quoted is no code", R"(p "%U")", {"p", "%U"}},
        {"an empty quoted argument stays", R"(p "" x)", {"p", "", "x"}},
        {"runs of blanks and tabs", "  p \t a  ", {"p", "a"}},
        {"a quote left open: nothing runs", R"(p "a)", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecArguments(c.exec, facts), c.args) << c.name;
    // Without facts %i adds neither an empty argument nor a lone --icon.
    EXPECT_EQ(ExecArguments("p %i"), Args{"p"}) << "no icon: nothing";
}

TEST(DesktopExec, CommandLineTextQuotesWhatNeedsIt)
{
    EXPECT_EQ(CommandLineText({"vlc", "--started-from-file"}), "vlc --started-from-file");
    // An empty argument needs its quotes or it would vanish from the line. The last one has no
    // blank but is quoted for the quote and the backslash in it, and both get a backslash in
    // front.
    EXPECT_EQ(CommandLineText({"/opt/My Player/play", "", R"(a"b\c)"}), R"("/opt/My Player/play" "" "a\"b\\c")");
}

// The default handler's desktop entry as it is started.
TEST(DesktopExec, StartCommandOfTheDefaultHandler)
{
    testsupport::TempDir dir;
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "none").c_str(), 1);
    // The entry lies under applications/ in the data folder set above. Its second Exec belongs to
    // an action group, so /bad must not replace the one of the main group.
    testsupport::WriteFile(dir / "applications/org.example.Player.desktop",
                           "[Desktop Entry]\nName=Example Player\nIcon=ex\nPath=/tmp\n"
                           "Exec=\"/opt/ex player\" --started %i --title=%c %U\n[Desktop Action new]\nExec=/bad\n");
    const char* handler = "org.example.Player.desktop";
    // The hook refers to the variable itself, so giving handler another name below changes the
    // answer without setting a new hook.
    auto previous = SetMimeQueryHook([&](std::string_view) { return std::string(handler); });
    TStartCommand command = StartCommandFor("audio/mpeg");
    EXPECT_EQ(command.Arguments, (Args{"/opt/ex player", "--started", "--icon", "ex", "--title=Example Player"}));
    EXPECT_EQ(command.WorkingDir, "/tmp");
    EXPECT_EQ(command.Entry, dir / "applications/org.example.Player.desktop");
    handler = "missing.desktop";
    command = StartCommandFor("audio/mpeg");
    EXPECT_TRUE(command.Arguments.empty());
    EXPECT_TRUE(command.Entry.empty());
    // Must happen before the function ends, because the hook refers to a local variable.
    SetMimeQueryHook(previous);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        unsetenv(name);
}
