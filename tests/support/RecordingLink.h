// A player link for tests: it records every call TMP3Remote makes (every
// message with its wParam and lParam, every window function, process start,
// shell request) and answers from values the test sets. It plays a simple
// player: one window of class "Winamp v1.x" that answers the version and
// position queries, flips its topmost bit on 40019, collects handed-over
// file names and goes away on WM_CLOSE.
//
//   auto link = std::make_unique<TRecordingLink>();
//   TRecordingLink& rec = *link;
//   TMP3Remote remote(std::move(link));
//   rec.VersionReply = 0x2009;
//   remote.FindWinamp();  // rec.Messages.back() == {rec.Window, WM_USER, 0, 0}
#pragma once

#include "platform/DesktopExec.h"
#include "remote/PlayerLink.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TLinkMessage {
    TWindowHandle Window;
    unsigned Msg = 0;
    TWParam WParam = 0;
    TLParam LParam = 0;
    friend bool operator==(const TLinkMessage&, const TLinkMessage&) = default;
};

struct TShellRequest {
    TWindowHandle Owner;
    std::string Verb;
    std::string File;
    int ShowCmd = 0;
    friend bool operator==(const TShellRequest&, const TShellRequest&) = default;
};

class TRecordingLink : public TPlayerLink {
public:
    // A reading of the player: its name, whether it was read, its state and
    // whether it has a track.
    static TPlayerStatus Reading(std::string name, bool read, TPlayState state, bool track)
    {
        TPlayerStatus s;
        s.Name = std::move(name);
        s.Read = read;
        s.State = state;
        s.Track = track;
        return s;
    }

    // ---- Set by the test -------------------------------------------------
    // Whether the player's window exists, and its handle.
    bool WindowExists = true;
    TWindowHandle Window{":1.1"};
    // Replies of the player's window.
    TLResult VersionReply = 0x1551;   // WM_USER, lParam 0
    TLResult PositionReply = 0;       // WM_USER, lParam 105
    std::int32_t ExStyle = 0;         // GetWindowLong(GWL_EXSTYLE)
    // The window flips WS_EX_TOPMOST in ExStyle on WM_COMMAND 40019.
    bool FlipTopmostOnToggle = true;
    // The window goes away on WM_CLOSE.
    bool CloseRemovesWindow = true;
    // Whether the window offers its playlist-editor and equalizer toggles.
    bool WindowToggles = true;
    // The registered open command: nullopt = no key.
    std::optional<std::string> OpenCommand;
    // CreateProcess succeeds; a started player opens its window (a new
    // handle when there was none).
    bool SpawnSucceeds = true;
    bool StartCreatesWindow = true;
    // The start command when it is not the words of OpenCommand.
    std::optional<platform::TStartCommand> StartCommand;
    // Why CreateProcess fails, when it does.
    std::string SpawnError = "No such file or directory";
    // Whether the window's player takes files to play (OpenInPlayer), and
    // why not.
    bool OpensFiles = true;
    std::string RefusalText = "The player cannot open files.";
    // What the player's readings say of it (given while the window exists).
    TPlayerStatus StatusReply = Reading("Test Player", true, TPlayState::psPlaying, true);
    // The players on the bus (Players), and the one preferred.
    std::vector<TPlayerEntry> PlayersReply;
    TWindowHandle Preferred;
    // What ShellExecute answers (above 32 = accepted).
    int ShellResult = 42;
    // What the player's readings say of the file it plays (given only
    // while AskPlayingFile is on).
    TPlayingFile PlayingFileReply;

    // ---- Recorded ----------------------------------------------------------
    // Every call in order, one readable line each: "SendMessage 273 40047 0",
    // "FindWindow Winamp v1.x", "GetWindowLong -20", "ShowWindow 9",
    // "ReadStartCommand", "CreateProcess <command line>", "WaitForInputIdle",
    // "BringApplicationToFront", "OpenInPlayer <file>",
    // "ShellExecute open <file> 1", "ReadOpenCommand".
    std::vector<std::string> Calls;
    std::vector<TLinkMessage> Messages;          // every SendMessage
    std::vector<TWindowHandle> StyleQueries;     // every GetWindowLong
    std::vector<std::pair<TWindowHandle, int>> ShowCommands;
    std::vector<std::string> StartedPrograms;    // CreateProcess command lines
    std::vector<TShellRequest> ShellRequests;
    // Names the window received completely (WM_USER lParam 100 bytes up to 0).
    std::vector<std::string> HandedOverFiles;
    // Files handed to the player to play (OpenInPlayer).
    std::vector<std::string> PlayedFiles;
    // Whether readings ask for the playing file ("AskPlayingFile 1" / "0" in
    // Calls), and how often PlayingFile was asked (not in Calls: it is a
    // look at the last reading, asked on every tick).
    bool AskingPlayingFile = false;
    int PlayingFileQueries = 0;

    // The wParams of the WM_COMMAND messages sent, in order.
    std::vector<TWParam> Commands() const
    {
        std::vector<TWParam> ids;
        for (const auto& m : Messages)
            if (m.Msg == WM_COMMAND) ids.push_back(m.WParam);
        return ids;
    }
    // Forgets what was recorded (the settings stay).
    void ClearRecords()
    {
        Calls.clear();
        Messages.clear();
        StyleQueries.clear();
        ShowCommands.clear();
        StartedPrograms.clear();
        ShellRequests.clear();
        HandedOverFiles.clear();
        PlayedFiles.clear();
        PlayingFileQueries = 0;
        FPendingName.clear();
    }

    // ---- TPlayerLink -------------------------------------------------------
    TLResult SendMessage(const TWindowHandle& window, unsigned msg, TWParam wParam,
                         TLParam lParam) override
    {
        Calls.push_back("SendMessage " + std::to_string(msg) + " " + std::to_string(wParam) + " " +
                        std::to_string(lParam));
        Messages.push_back({window, msg, wParam, lParam});
        if (!Names(window)) return 0;
        switch (msg) {
        case WM_COMMAND:
            if (wParam == 40019 && FlipTopmostOnToggle) ExStyle ^= WS_EX_TOPMOST;
            return 0;
        case WM_USER:
            if (lParam == 0) return VersionReply;
            if (lParam == 105) return PositionReply;
            if (lParam == 100) {
                if (wParam == 0) {
                    HandedOverFiles.push_back(FPendingName);
                    FPendingName.clear();
                } else {
                    FPendingName.push_back(static_cast<char>(wParam & 0xFF));
                }
            }
            return 0;
        case WM_CLOSE:
            if (CloseRemovesWindow) WindowExists = false;
            return 0;
        default:
            return 0;
        }
    }

    std::int32_t GetWindowLong(const TWindowHandle& window, int index) override
    {
        Calls.push_back("GetWindowLong " + std::to_string(index));
        StyleQueries.push_back(window);
        return Names(window) && index == GWL_EXSTYLE ? ExStyle : 0;
    }

    void ShowWindow(const TWindowHandle& window, int showCmd) override
    {
        Calls.push_back("ShowWindow " + std::to_string(showCmd));
        ShowCommands.emplace_back(window, showCmd);
    }

    TWindowHandle FindWindow(std::string_view className) override
    {
        Calls.push_back("FindWindow " + std::string(className));
        if (WindowExists && className == AmpWindowClass) return Window;
        return {};
    }

    std::optional<std::string> ReadOpenCommand() override
    {
        Calls.push_back("ReadOpenCommand");
        return OpenCommand;
    }

    platform::TStartCommand ReadStartCommand() override
    {
        Calls.push_back("ReadStartCommand");
        if (StartCommand)
            return *StartCommand;
        platform::TStartCommand command;
        if (OpenCommand)
            for (std::string& a : platform::ExecArguments(*OpenCommand))
                if (a != "%1")
                    command.Arguments.push_back(std::move(a));
        return command;
    }

    bool CreateProcess(const platform::TStartCommand& command, std::string& why) override
    {
        const std::string line = platform::CommandLineText(command.Arguments);
        Calls.push_back("CreateProcess " + line);
        StartedPrograms.push_back(line);
        if (!SpawnSucceeds || command.Arguments.empty()) {
            why = SpawnError;
            return false;
        }
        if (StartCreatesWindow && !WindowExists) {
            WindowExists = true;
            Window.Name = ":1." + std::to_string(++FStarts + 100);
            FStartedWindow = Window;
        }
        return true;
    }

    bool OffersWindowToggles(const TWindowHandle& window) override { return Names(window) && WindowToggles; }

    bool WaitForInputIdle(std::string& why) override
    {
        Calls.push_back("WaitForInputIdle");
        if (!WindowExists)
            why = "No player answered on the session bus within 10 seconds.";
        return WindowExists;
    }
    void BringApplicationToFront() override { Calls.push_back("BringApplicationToFront"); }
    bool StartedHere(const TWindowHandle& window) override { return Names(window) && window == FStartedWindow; }
    bool IsWindow(const TWindowHandle& window) override { return Names(window); }

    // The player quits by itself: its window goes, the link tells.
    void Vanish()
    {
        WindowExists = false;
        if (OnWindowDestroyed)
            OnWindowDestroyed(Window);
    }

    TOpenResult OpenInPlayer(const TWindowHandle& window, std::string_view file, std::string& why) override
    {
        if (!Names(window))
            return TOpenResult::orNoWindow;
        Calls.push_back("OpenInPlayer " + std::string(file));
        if (!OpensFiles) {
            why = RefusalText;
            return TOpenResult::orRefused;
        }
        PlayedFiles.emplace_back(file);
        return TOpenResult::orPlaying;
    }

    TPlayerStatus Status(const TWindowHandle& window) override { return Names(window) ? StatusReply : TPlayerStatus{}; }

    std::vector<TPlayerEntry> Players() override
    {
        Calls.push_back("Players");
        return PlayersReply;
    }
    void PreferWindow(const TWindowHandle& window) override
    {
        Calls.push_back("PreferWindow " + window.Name);
        Preferred = window;
        if (!window.IsNull()) { // the chosen player's window is the one found
            Window = window;
            WindowExists = true;
        }
    }

    int ShellExecute(const TWindowHandle& owner, std::string_view verb, std::string_view file,
                     int showCmd) override
    {
        Calls.push_back("ShellExecute " + std::string(verb) + " " + std::string(file) + " " +
                        std::to_string(showCmd));
        ShellRequests.push_back({owner, std::string(verb), std::string(file), showCmd});
        return ShellResult;
    }

    void AskPlayingFile(bool on) override
    {
        Calls.push_back(std::string("AskPlayingFile ") + (on ? "1" : "0"));
        AskingPlayingFile = on;
    }
    TPlayingFile PlayingFile(const TWindowHandle& window) override
    {
        ++PlayingFileQueries;
        return Names(window) && AskingPlayingFile ? PlayingFileReply : TPlayingFile{};
    }

private:
    bool Names(const TWindowHandle& window) const { return WindowExists && !window.IsNull() && window == Window; }

    std::string FPendingName;
    int FStarts = 0;
    TWindowHandle FStartedWindow;
};
