// TMP3Remote against a recording link: every message it sends, in order.
#include "remote/MP3Remote.h"
#include "RecordingLink.h"

#include "ScriptedDialogs.h"
#include "platform/Pump.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives TMP3Remote over a TRecordingLink, so no real player, window or bus is needed. A test
// scripts the player through the link's fields (WindowExists, VersionReply, OpenCommand and the
// like), calls the remote, then compares the link's records with the exact calls and messages it
// expects. Finding a player sends a query of its own, so tests that look only at later traffic
// begin with FindPlayer, which finds the window and then empties the records.
class MP3RemoteTest : public ::testing::Test {
protected:
    MP3RemoteTest()
    {
        // The raw pointer has to be taken before the move, because the unique_ptr is null once the
        // remote owns the link.
        auto link = std::make_unique<TRecordingLink>();
        rec = link.get();
        remote = std::make_unique<TMP3Remote>(std::move(link));
    }
    // A found, answering player with nothing recorded yet.
    void FindPlayer()
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the test would go on
        // with the records uncleared.
        ASSERT_TRUE(remote->FindWinamp());
        rec->ClearRecords();
    }
    // Builds the expected message from the window the link holds at the moment of the call, so a
    // comparison also proves the message went to the player's window.
    TLinkMessage ToPlayer(unsigned msg, TWParam w, TLParam l) const { return {rec->Window, msg, w, l}; }

    // Not owned: it points into the link that the remote owns, and is valid only as long as the
    // remote lives.
    TRecordingLink* rec = nullptr;
    std::unique_ptr<TMP3Remote> remote;
};

TEST_F(MP3RemoteTest, StartsEmptyWithTheVersionList)
{
    EXPECT_TRUE(remote->AmpWindow().IsNull());
    EXPECT_FALSE(remote->AmpFound());
    EXPECT_FALSE(remote->OnAmpFound);
    const auto& v = remote->AmpVersions();
    // An ASSERT, since the checks below index up to 26, the last of the 27 entries; a shorter list
    // would be read past its end.
    ASSERT_EQ(v.size(), 27u);
    EXPECT_EQ(v[0], "Version 1.55 = 0x1551");
    EXPECT_EQ(v[1], "Version 1.6b = 0x16A0");
    EXPECT_EQ(v[6], "Version 1.666 = 0x16B4");
    EXPECT_EQ(v[13], "Version 1.82 = 0x1802");
    EXPECT_EQ(v[17], "Version 2.00 = 0x2000");
    EXPECT_EQ(v[26], "Version 2.09 = 0x2009");
    EXPECT_TRUE(rec->Calls.empty()) << "creating the component contacts nothing";

    remote->setAmpVersions({"a", "b"});
    EXPECT_EQ(remote->AmpVersions(), (std::vector<std::string>{"a", "b"}));
}

// The command is cut at its first %1 and loses its double quotes; nothing else changes. In the
// first case the cut leaves "/opt/amp/winamp" plus a blank and an opening quote; dropping the
// quotes leaves the path with one trailing blank, which callers have to expect.
TEST(StripOpenCommand, Cases)
{
    struct Case {
        const char* name;
        const char* command;
        const char* program;
    } cases[] = {
        {"quoted path and quoted %1", R"("/opt/amp/winamp" "%1")", "/opt/amp/winamp "},
        {"no %1, no quotes: unchanged", "/usr/bin/audacious -e", "/usr/bin/audacious -e"},
        {"begins with %1", R"(%1 "/usr/bin/x")", ""},
        {"cut at the first %1", "/bin/p %1 %1", "/bin/p "},
        {"quotes dropped everywhere, blanks kept", R"( "/a b/c"  -x" )", R"( /a b/c  -x )"},
        {"a lone % stays", "/bin/p %U", "/bin/p %U"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripOpenCommand(c.command), c.program) << c.name;
}

// The directory is the stripped command up to and including its last slash: "/opt/amp/winamp" "%1"
// gives /opt/amp/. One remote serves all the cases while the link's command changes, so a value
// cached from an earlier case would show up as a failure.
TEST_F(MP3RemoteTest, WinampDirIsReadAnewAndWritesAreDiscarded)
{
    struct Case {
        const char* name;
        // Optional, because no registration and an empty registered command give different
        // results: "Error!" for the first, an empty directory for the second.
        std::optional<std::string> command;
        const char* dir;
    } cases[] = {
        {"nothing registered", std::nullopt, "Error!"},
        {"empty value", std::string(), ""},
        {"quoted program and %1", std::string(R"("/opt/amp/winamp" "%1")"), "/opt/amp/"},
        {"bare program", std::string("/usr/bin/audacious"), "/usr/bin/"},
        {"command beginning with %1", std::string("%1"), ""},
    };
    for (const auto& c : cases) {
        rec->OpenCommand = c.command;
        EXPECT_EQ(remote->WinampDir(), c.dir) << c.name;
        remote->setWinampDir("/somewhere/else/");
        EXPECT_EQ(remote->WinampDir(), c.dir) << c.name << " (after a write)";
    }
}

TEST_F(MP3RemoteTest, StartWinampStartsWaitsAndFinds)
{
    // Pumps are written into the same list as the link's calls, so the comparison below also fixes
    // where the event loop runs between them. The hook captures this fixture and has to be put
    // back before the test ends.
    auto previous = platform::SetPumpHook([this] { rec->Calls.push_back("Pump"); });
    // No window exists at first, so the one found at the end can only have come from the started
    // process.
    rec->WindowExists = false;
    rec->OpenCommand = R"("/opt/amp/winamp" "%1")";
    int fired = 0;
    remote->OnAmpFound = [&](TMP3Remote& sender) {
        EXPECT_EQ(&sender, remote.get());
        ++fired;
    };
    EXPECT_TRUE(remote->StartWinamp());
    platform::SetPumpHook(previous);

    // The order matters: the command is read before anything starts, the new process is waited for
    // before its window is looked up, and the version query (1024 is WM_USER) comes last, since
    // its reply decides whether the player counts as found.
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{
                              "ReadStartCommand", "Pump", "BringApplicationToFront",
                              "CreateProcess /opt/amp/winamp", // the command's words, "%1" left out
                              "Pump", "BringApplicationToFront", "WaitForInputIdle", "BringApplicationToFront",
                              "FindWindow Winamp v1.x", "SendMessage 1024 0 0"}));
    EXPECT_TRUE(remote->AmpFound());
    EXPECT_EQ(remote->AmpWindow(), rec->Window);
    EXPECT_EQ(fired, 1);
}

TEST_F(MP3RemoteTest, StartWinampFailures)
{
    // Each failure names the command run (none when nothing was) and why.
    struct Case {
        const char* name;
        std::optional<std::string> command;
        bool spawns;
        bool opensWindow;
        // 0x10000 has a low word of zero, which counts as no answer even though a window was
        // found.
        TLResult version;
        // The last recorded call shows how far the start got before it gave up; nothing may follow
        // the failing step.
        const char* lastCall;
        // The command as words without the field codes: a word with a blank keeps its quotes, as
        // in "/bin/my amp" --x, while /bin/amp stands bare.
        const char* shown;
        const char* reason;
    } cases[] = {
        {"nothing registered", std::nullopt, true, true, 0x1551, "ReadStartCommand", "",
         "No player is set to open MP3 files (audio/mpeg)."},
        {"registered command of field codes only", std::string("%1 %U"), true, true, 0x1551, "ReadStartCommand", "",
         "No player is set to open MP3 files (audio/mpeg)."},
        {"process cannot be created", std::string("\"/bin/my amp\" --x \"%1\""), false, true, 0x1551,
         "CreateProcess \"/bin/my amp\" --x", "\"/bin/my amp\" --x", "No such file or directory"},
        {"started, no player answers in time", std::string("/bin/amp"), true, false, 0x1551, "FindWindow Winamp v1.x",
         "/bin/amp", "No player answered on the session bus within 10 seconds."},
        {"started, window does not answer", std::string("/bin/amp"), true, true, 0x10000, "SendMessage 1024 0 0",
         "/bin/amp", "The player does not answer on the session bus."},
    };
    for (const auto& c : cases) {
        // A new remote for each case, so neither a window nor a failure text from the case before
        // can leak into this one.
        TMP3Remote r(std::make_unique<TRecordingLink>());
        // The downcast holds because the remote was given a TRecordingLink on the line above.
        auto& link = static_cast<TRecordingLink&>(r.Link());
        link.WindowExists = false;
        link.OpenCommand = c.command;
        link.SpawnSucceeds = c.spawns;
        link.StartCreatesWindow = c.opensWindow;
        link.VersionReply = c.version;
        int fired = 0;
        r.OnAmpFound = [&](TMP3Remote&) { ++fired; };
        EXPECT_FALSE(r.StartWinamp()) << c.name;
        EXPECT_EQ(link.Calls.back(), c.lastCall) << c.name;
        EXPECT_FALSE(r.AmpFound()) << c.name;
        EXPECT_EQ(fired, 0) << c.name;
        EXPECT_EQ(r.StartFailure().Command, c.shown) << c.name;
        EXPECT_EQ(r.StartFailure().Reason, c.reason) << c.name;
    }
}

TEST_F(MP3RemoteTest, FindWinampWithoutAWindow)
{
    rec->WindowExists = false;
    bool fired = false;
    remote->OnAmpFound = [&](TMP3Remote&) { fired = true; };
    EXPECT_FALSE(remote->FindWinamp());
    EXPECT_TRUE(remote->AmpWindow().IsNull());
    EXPECT_FALSE(remote->AmpFound());
    EXPECT_FALSE(fired);
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{"FindWindow Winamp v1.x"})) << "no query without a window";
}

TEST_F(MP3RemoteTest, FindWinampFiresOnEverySuccess)
{
    int fired = 0;
    remote->OnAmpFound = [&](TMP3Remote&) { ++fired; };
    EXPECT_TRUE(remote->FindWinamp());
    EXPECT_TRUE(remote->FindWinamp());
    EXPECT_EQ(fired, 2);
    // Two finds send two version queries: a second find asks the player again instead of relying
    // on the first answer.
    EXPECT_EQ(rec->Messages, (std::vector<TLinkMessage>{ToPlayer(WM_USER, 0, 0), ToPlayer(WM_USER, 0, 0)}));
}

// Only the low 16 bits decide whether a player was found. 65536 is 0x10000 and -65536 is
// 0xFFFF0000, both with a low word of zero, so neither counts; 65537 (0x10001) and -1 (0xFFFFFFFF)
// do. GetVersion still returns the whole reply, unmasked.
TEST_F(MP3RemoteTest, VersionReplyCountsByItsLowWord)
{
    struct Case {
        const char* name;
        TLResult reply;
        bool found;
    } cases[] = {
        {"1.55", 0x1551, true},  {"zero", 0, false},       {"65536: low word zero", 65536, false},
        {"65537", 65537, true}, {"negative -65536", -65536, false}, {"-1", -1, true},
    };
    for (const auto& c : cases) {
        rec->VersionReply = c.reply;
        bool fired = false;
        remote->OnAmpFound = [&](TMP3Remote&) { fired = true; };
        EXPECT_EQ(remote->FindWinamp(), c.found) << c.name;
        EXPECT_EQ(remote->AmpFound(), c.found) << c.name;
        EXPECT_EQ(fired, c.found) << c.name;
        EXPECT_EQ(remote->AmpWindow(), rec->Window) << c.name << ": the window stays even when it does not answer";
        EXPECT_EQ(remote->GetVersion(), c.reply) << c.name;
        EXPECT_EQ(remote->CheckRunning(), c.found) << c.name;
    }
}

// A failed search clears the old handle, unlike CloseWinamp, which keeps it.
TEST_F(MP3RemoteTest, FindWinampForgetsAWindowThatWentAway)
{
    FindPlayer();
    rec->WindowExists = false;
    EXPECT_FALSE(remote->FindWinamp());
    EXPECT_TRUE(remote->AmpWindow().IsNull());
}

// Every row of the player's message table: one message to the found window.
TEST_F(MP3RemoteTest, MessageTable)
{
    // The first eight rows share message 273 and differ only in wParam. GetVersion and GetPosition
    // share 1024 (WM_USER) and are told apart by lParam, 0 against 105.
    struct Case {
        const char* name;
        std::function<void(TMP3Remote&)> call;
        unsigned msg;
        TWParam wParam;
        TLParam lParam;
    } cases[] = {
        {"ToggleAlwaysOnTop", [](TMP3Remote& r) { r.ToggleAlwaysOnTop(); }, 273, 40019, 0},
        {"ToggleEqualizer", [](TMP3Remote& r) { r.ToggleEqualizer(); }, 273, 40036, 0},
        {"TogglePlaylistEditor", [](TMP3Remote& r) { r.TogglePlaylistEditor(); }, 273, 40040, 0},
        {"Play", [](TMP3Remote& r) { r.Play(); }, 273, 40045, 0},
        {"Pause", [](TMP3Remote& r) { r.Pause(); }, 273, 40046, 0},
        {"Stop", [](TMP3Remote& r) { r.Stop(); }, 273, 40047, 0},
        {"Seek5s forward", [](TMP3Remote& r) { r.Seek5s(true); }, 273, 40060, 0},
        {"Seek5s back", [](TMP3Remote& r) { r.Seek5s(false); }, 273, 40061, 0},
        {"GetVersion", [](TMP3Remote& r) { r.GetVersion(); }, 1024, 0, 0},
        {"GetPosition", [](TMP3Remote& r) { r.GetPosition(); }, 1024, 0, 105},
        {"CloseWinamp", [](TMP3Remote& r) { r.CloseWinamp(); }, 16, 0, 0},
    };
    for (const auto& c : cases) {
        // Set again for each row, so a row that closes the player cannot make the next FindPlayer
        // fail, whatever the order of the rows.
        rec->WindowExists = true;
        FindPlayer();
        c.call(*remote);
        EXPECT_EQ(rec->Messages, (std::vector<TLinkMessage>{ToPlayer(c.msg, c.wParam, c.lParam)})) << c.name;
        // Counts every link call, not just messages, so a command that first made some extra query
        // would fail here.
        EXPECT_EQ(rec->Calls.size(), 1u) << c.name;
    }
}

TEST_F(MP3RemoteTest, GetPositionReturnsTheReplyUnchanged)
{
    FindPlayer();
    // The extremes and the negative value show that the position is neither clamped nor cut to its
    // low word, as the found check does with the version.
    for (TLResult reply : {0, 1, 123456, -5, INT32_MAX, INT32_MIN}) {
        rec->PositionReply = reply;
        EXPECT_EQ(remote->GetPosition(), reply);
    }
}

TEST_F(MP3RemoteTest, CloseKeepsTheHandleSoLaterCommandsReachNothing)
{
    FindPlayer();
    rec->PositionReply = 5000;
    const TWindowHandle window = remote->AmpWindow();
    remote->CloseWinamp();
    EXPECT_EQ(remote->AmpWindow(), window);
    EXPECT_TRUE(remote->AmpFound());
    remote->Stop();
    EXPECT_EQ(remote->GetPosition(), 0) << "the closed window answers nothing";
    EXPECT_FALSE(remote->IsStayOnTop());
    // The three are the close, the stop and the position query; IsStayOnTop reads the window style
    // and sends no message.
    EXPECT_EQ(rec->Messages.size(), 3u);
    for (const auto& m : rec->Messages)
        EXPECT_EQ(m.Window, window) << "still sent to the old handle";
}

TEST_F(MP3RemoteTest, WithoutAWindowEverythingReachesNothing)
{
    // Replies that differ from the expected zeros and false, so a call that did reach the player
    // would be noticed.
    rec->PositionReply = 777;
    rec->ExStyle = WS_EX_TOPMOST;
    EXPECT_EQ(remote->GetVersion(), 0);
    EXPECT_FALSE(remote->CheckRunning());
    EXPECT_EQ(remote->GetPosition(), 0);
    EXPECT_FALSE(remote->IsStayOnTop());
    remote->SetStayOnTop(true); // not topmost as far as it knows: sends the toggle to no window
    EXPECT_EQ(rec->Commands(), (std::vector<TWParam>{40019}));
    EXPECT_TRUE(rec->Messages.back().Window.IsNull());
    EXPECT_EQ(rec->ExStyle, WS_EX_TOPMOST) << "the player's window was not touched";
}

TEST_F(MP3RemoteTest, SendPlaylistFileOneBytePerMessageThenZero)
{
    FindPlayer();
    // Eleven bytes, so twelve messages with the closing zero. The byte at index 3 is 0xE9, which
    // is negative where char is signed; without the cast to unsigned char it would widen to a huge
    // wParam instead of 233.
    const std::string name = "/m/\xE9t\xC3\xA9.mp3"; // a Latin-1 byte and a UTF-8 pair
    remote->SendPlaylistFile(name);
    ASSERT_EQ(rec->Messages.size(), name.size() + 1);
    for (std::size_t i = 0; i < name.size(); ++i)
        EXPECT_EQ(rec->Messages[i], ToPlayer(WM_USER, static_cast<unsigned char>(name[i]), 100)) << i;
    EXPECT_EQ(rec->Messages[3].WParam, 233u) << "never sign-extended";
    EXPECT_EQ(rec->Messages.back(), ToPlayer(WM_USER, 0, 100));
    // Besides the single bytes, the link also gets the name once as a whole, with its bytes
    // unchanged.
    EXPECT_EQ(rec->HandedOverFiles, (std::vector<std::string>{name}));

    rec->ClearRecords();
    remote->SendPlaylistFile("");
    // An empty name still sends the terminating zero.
    EXPECT_EQ(rec->Messages, (std::vector<TLinkMessage>{ToPlayer(WM_USER, 0, 100)}));
}

// Only the bit of value 8 counts: 0x108 | 1 is 0x109 and has it set, while 0x107 has its
// neighbours set but not the bit itself.
TEST_F(MP3RemoteTest, IsStayOnTopReadsTheTopmostBit)
{
    FindPlayer();
    struct Case {
        const char* name;
        std::int32_t style;
        bool top;
    } cases[] = {{"none", 0, false}, {"topmost", 8, true}, {"topmost among others", 0x108 | 1, true}, {"others only", 0x107, false}};
    for (const auto& c : cases) {
        rec->ExStyle = c.style;
        rec->ClearRecords();
        EXPECT_EQ(remote->IsStayOnTop(), c.top) << c.name;
        // Exactly one style query per call: the state is read from the window each time and not
        // remembered by the remote.
        EXPECT_EQ(rec->Calls, (std::vector<std::string>{"GetWindowLong -20"})) << c.name;
        EXPECT_EQ(rec->StyleQueries, (std::vector<TWindowHandle>{rec->Window})) << c.name;
    }
}

// The player's command only flips the state, so sending it when the state is already right would
// switch to the wrong one. The remote therefore reads the style first and sends 40019 only on a
// difference.
TEST_F(MP3RemoteTest, SetStayOnTopTogglesOnlyOnADifference)
{
    struct Case {
        const char* name;
        bool topNow;
        bool value;
        std::vector<TWParam> sent;
    } cases[] = {
        {"already on top", true, true, {}},
        {"not on top, wanted", false, true, {40019}},
        {"on top, not wanted", true, false, {40019}},
        {"not on top, not wanted", false, false, {}},
    };
    for (const auto& c : cases) {
        FindPlayer();
        rec->ExStyle = c.topNow ? WS_EX_TOPMOST : 0;
        remote->SetStayOnTop(c.value);
        EXPECT_EQ(rec->Commands(), c.sent) << c.name;
        // Reads the state back through the link, which has to apply the toggle to its ExStyle for
        // the two differing cases to pass.
        EXPECT_EQ(remote->IsStayOnTop(), c.value) << c.name;
    }
}

TEST_F(MP3RemoteTest, ShowAmpWindowModes)
{
    FindPlayer();
    // Modes 0, 1 and 2 map to show commands 9, 7 and 3; a mode outside that range, up to the
    // type's maximum of 255, does nothing.
    struct Case {
        std::uint8_t mode;
        std::vector<std::pair<TWindowHandle, int>> shown;
    } cases[] = {
        {0, {{rec->Window, 9}}}, {1, {{rec->Window, 7}}}, {2, {{rec->Window, 3}}}, {3, {}}, {255, {}},
    };
    for (const auto& c : cases) {
        rec->ClearRecords();
        remote->ShowAmpWindow(c.mode);
        EXPECT_EQ(rec->ShowCommands, c.shown) << "mode " << int(c.mode);
        EXPECT_TRUE(rec->Messages.empty());
    }
}

TEST_F(MP3RemoteTest, PlayFileGoesToThePlayerFound)
{
    FindPlayer();
    struct Case {
        const char* name;
        bool running; // the player found still runs
        bool opens;   // and takes files
        bool ok;
        // At most one of the two lists holds the file: it goes either to the player or to the
        // shell, and to neither when the running player refuses it.
        std::vector<std::string> played, shell;
        const char* box; // nullptr: none
    } cases[] = {
        {"played by the player", true, true, true, {"/music/a.mp3"}, {}, nullptr},
        {"the player takes no files: said why", true, false, false, {}, {}, "The player cannot open files."},
        {"the player has quit: the file's own program", false, true, true, {}, {"/music/a.mp3"}, nullptr},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so the boxes counted below belong to this case alone.
        testsupport::ScriptedDialogs dialogs;
        rec->ClearRecords();
        // Changed only after FindPlayer, so the remote still holds the handle of a player that may
        // have gone; PlayFile has to notice that itself.
        rec->WindowExists = c.running;
        rec->OpensFiles = c.opens;
        EXPECT_EQ(remote->PlayFile("/music/a.mp3"), c.ok) << c.name;
        EXPECT_EQ(rec->PlayedFiles, c.played) << c.name;
        std::vector<std::string> shell;
        for (const auto& r : rec->ShellRequests)
            shell.push_back(r.File);
        EXPECT_EQ(shell, c.shell) << c.name;
        ASSERT_EQ(dialogs.Boxes.size(), c.box ? 1u : 0u) << c.name;
        if (c.box) {
            EXPECT_EQ(dialogs.Boxes[0].Caption, "Warning");
            EXPECT_EQ(dialogs.Boxes[0].Text, c.box);
        }
    }
}

// Results above 32 mean success, so 33 is the lowest that passes and 32 the highest that fails.
// Codes 0, 2, 3 and 11 have texts of their own; the other failures tried here (1, 31, 32) get the
// general text with their number.
TEST_F(MP3RemoteTest, PlayFileAsksTheShellAndExplainsARefusal)
{
    FindPlayer();
    rec->WindowExists = false; // the player found has quit since
    struct Case {
        int shell;
        bool ok;
        const char* text; // nullptr: no box
    } cases[] = {
        {42, true, nullptr},
        {33, true, nullptr},
        {32, false, "Error Nr: 32 in ShellExecute"},
        {0, false, "Error: Out of Memory"},
        {2, false, "Error: File not found"},
        {3, false, "Error: Directory not"},
        {11, false, "Fehler: Wrong format in EXE"},
        {31, false, "Error Nr: 31 in ShellExecute"},
        {1, false, "Error Nr: 1 in ShellExecute"},
    };
    for (const auto& c : cases) {
        testsupport::ScriptedDialogs dialogs;
        rec->ClearRecords();
        rec->ShellResult = c.shell;
        EXPECT_EQ(remote->PlayFile("/music/a b.mp3"), c.ok) << c.shell;
        // The handle of the player that quit is still passed as the owner, and the blank in the
        // name goes through without quoting.
        EXPECT_EQ(rec->ShellRequests,
                  (std::vector<TShellRequest>{{rec->Window, "open", "/music/a b.mp3", SW_SHOWNORMAL}}))
            << c.shell;
        if (!c.text) {
            EXPECT_TRUE(dialogs.Boxes.empty()) << c.shell;
            continue;
        }
        ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.shell;
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Error ExploreWeb");
        EXPECT_EQ(dialogs.Boxes[0].Text, c.text);
        EXPECT_EQ(dialogs.Boxes[0].Buttons, unsigned(platform::mbOK));
    }
    EXPECT_EQ(remote->AmpWindow(), rec->Window) << "state unchanged";
    EXPECT_TRUE(rec->Messages.empty());
}

TEST_F(MP3RemoteTest, PlayFileNameEndsAtItsFirstZeroByte)
{
    rec->ShellResult = 42;
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length including the zero byte; a plain literal would already
    // end there, and the cut would go untested.
    EXPECT_TRUE(remote->PlayFile("/a.mp3\0/b.mp3"sv));
    ASSERT_EQ(rec->ShellRequests.size(), 1u);
    EXPECT_EQ(rec->ShellRequests[0].File, "/a.mp3");
    // FindPlayer was not called, so there is no player to ask and the request goes straight to the
    // shell with a null owner.
    EXPECT_TRUE(rec->ShellRequests[0].Owner.IsNull()) << "owned by a window not found yet";
}

} // namespace
