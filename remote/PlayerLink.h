// The player link: everything TMP3Remote needs from the outside world, in
// the vocabulary of the player's window messages. TMP3Remote speaks only
// this interface; the real link (DBusPlayerLink) translates it for a player
// on the session D-Bus and its X11 window, the recording link
// (tests/support/RecordingLink.h) records it for tests.
#pragma once

#include "platform/MimeApps.h"
#include "remote/PlayerStatus.h"
#include "remote/PlayingFile.h"

#include <cstdint>
#include <functional>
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
constexpr TWParam cmPreviousTrack = 40044;
constexpr TWParam cmPlay = 40045;
constexpr TWParam cmPause = 40046;
constexpr TWParam cmStop = 40047;
constexpr TWParam cmNextTrack = 40048;
// The volume one step (5 %) up or down.
constexpr TWParam cmVolumeUp = 40058;
constexpr TWParam cmVolumeDown = 40059;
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
    // How the registered player is started without a file: the command
    // line of its desktop entry (no arguments when none is registered).
    virtual platform::TStartCommand ReadStartCommand() = 0;
    // CreateProcess with that command line (never through a shell); false,
    // with the reason in `why`, when the process could not be created.
    virtual bool CreateProcess(const platform::TStartCommand& command, std::string& why) = 0;
    // WaitForInputIdle on the process CreateProcess started last: whether
    // its player answered within the bound; `why` says why not.
    virtual bool WaitForInputIdle(std::string& why) = 0;
    // Whether the window's player was started by this program in this run:
    // its name appeared while WaitForInputIdle waited for the process
    // CreateProcess started, or that process (or another child of ours) owns
    // it. A player that was running already is not.
    virtual bool StartedHere(const TWindowHandle&) { return false; }
    // IsWindow: whether the handle still names a window (the player is on
    // the bus); false for a null handle.
    virtual bool IsWindow(const TWindowHandle& window) = 0;
    // Fired, from the event loop, when a window found goes away (its player
    // left the bus).
    std::function<void(const TWindowHandle&)> OnWindowDestroyed;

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

    // Hands the player a local file to play now, in the player itself (an
    // MPRIS player's OpenUri, Audacious's own open-and-play).
    enum class TOpenResult { orPlaying, orNoWindow, orRefused };
    virtual TOpenResult OpenInPlayer(const TWindowHandle&, std::string_view, std::string& why)
    {
        why.clear();
        return TOpenResult::orNoWindow;
    }

    // The file the player plays. The player's messages have no way to tell
    // it, so the link asks for it together with the position readings while
    // AskPlayingFile is on (off at start), never more often and never
    // waiting; PlayingFile gives what the last reading of that window said.
    virtual void AskPlayingFile(bool) {}
    virtual TPlayingFile PlayingFile(const TWindowHandle&) { return {}; }
    // The player's name and what its last reading said; never waits.
    virtual TPlayerStatus Status(const TWindowHandle&) { return {}; }

    // The players on the bus now, by their identity (each asked with a
    // short timeout, the event loop running), in FindWindow's order.
    virtual std::vector<TPlayerEntry> Players() { return {}; }
    // The player FindWindow finds from now on while it is on the bus, in
    // place of its own order; a null handle restores that order.
    virtual void PreferWindow(const TWindowHandle&) {}
};
