// The player link: everything TMP3Remote needs from the outside world, in
// the vocabulary of the player's window messages. TMP3Remote speaks only
// this interface; the real link (DBusPlayerLink) translates it for a player
// on the session D-Bus and its X11 window, the recording link
// (tests/support/RecordingLink.h) records it for tests.
#pragma once

#include "remote/PlayingFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Message and window-function vocabulary of the player's main window.
using TWParam = std::uint32_t;
using TLParam = std::int32_t;
using TLResult = std::int32_t;

constexpr unsigned WM_CLOSE = 16;
constexpr unsigned WM_COMMAND = 273;
constexpr unsigned WM_USER = 1024;

constexpr int GWL_EXSTYLE = -20;
constexpr std::int32_t WS_EX_TOPMOST = 8;

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_RESTORE = 9;

// The player's command numbers (WM_COMMAND wParam).
constexpr TWParam cmToggleAlwaysOnTop = 40019;
constexpr TWParam cmToggleEqualizer = 40036;
constexpr TWParam cmTogglePlaylistEditor = 40040;
constexpr TWParam cmPlay = 40045;
constexpr TWParam cmPause = 40046;
constexpr TWParam cmStop = 40047;
constexpr TWParam cmForward5s = 40060;
constexpr TWParam cmBack5s = 40061;

// WM_USER queries, told apart by lParam.
constexpr TLParam ipcGetVersion = 0;
constexpr TLParam ipcPlayFile = 100;
constexpr TLParam ipcGetOutputTime = 105;

// The class name of the player's main window.
constexpr std::string_view AmpWindowClass = "Winamp v1.x";

// A handle on the player's main window. On Linux it holds the unique bus
// name of the player found (":1.42"), so a player that quit and came back is
// a different window. Empty = null.
struct TWindowHandle {
    std::string Name;

    bool IsNull() const { return Name.empty(); }
    explicit operator bool() const { return !Name.empty(); }
    friend bool operator==(const TWindowHandle&, const TWindowHandle&) = default;
};

class TPlayerLink {
public:
    virtual ~TPlayerLink() = default;

    // SendMessage: handled synchronously by the window, which answers. A null
    // handle, or one that names no window any more, does nothing and gives 0.
    virtual TLResult SendMessage(const TWindowHandle& window, unsigned msg, TWParam wParam,
                                 TLParam lParam) = 0;
    // GetWindowLong (only GWL_EXSTYLE is asked); 0 for no window.
    virtual std::int32_t GetWindowLong(const TWindowHandle& window, int index) = 0;
    // ShowWindow with one of the SW_ show states; nothing for no window.
    virtual void ShowWindow(const TWindowHandle& window, int showCmd) = 0;
    // FindWindow: the top-level window of this class, any title; null if none.
    virtual TWindowHandle FindWindow(std::string_view className) = 0;

    // The registered open command of the player's file class (the default
    // value of "\Winamp.file\shell\Open\command"): nullopt when the key does
    // not exist, "" when it holds no value.
    virtual std::optional<std::string> ReadOpenCommand() = 0;
    // CreateProcess with the path as application name and no command line;
    // false when the process could not be created.
    virtual bool CreateProcess(const std::string& applicationName) = 0;
    // WaitForInputIdle on the process CreateProcess started last.
    virtual void WaitForInputIdle() = 0;
    // Whether the player's window has the playlist-editor and equalizer
    // toggles (40040, 40036) the way its messages mean them; false for no
    // window.
    virtual bool OffersWindowToggles(const TWindowHandle& window) = 0;

    // Brings the program's own application to the front.
    virtual void BringApplicationToFront() = 0;

    // ShellExecute(owner, verb, file, no parameters, no folder, showCmd):
    // above 32 when the shell took the request, else the shell's error code.
    virtual int ShellExecute(const TWindowHandle& owner, std::string_view verb,
                             std::string_view file, int showCmd) = 0;

    // The file the player plays. The player's messages have no way to tell
    // it, so the link asks for it together with the position readings while
    // AskPlayingFile is on (off at start), never more often and never
    // waiting; PlayingFile gives what the last reading of that window said.
    virtual void AskPlayingFile(bool) {}
    virtual TPlayingFile PlayingFile(const TWindowHandle&) { return {}; }
};
