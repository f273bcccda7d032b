// The X11 side of the player link: finds a player's main window by its
// WM_CLASS and acts on it the way a window manager understands (EWMH).
// Plain C++ over xcb; without an X server (no DISPLAY, or it went away)
// every call does nothing and finds nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct xcb_connection_t;

class TX11Windows {
public:
    using Window = std::uint32_t; // 0 = none

    TX11Windows();
    ~TX11Windows();
    TX11Windows(const TX11Windows&) = delete;
    TX11Windows& operator=(const TX11Windows&) = delete;

    // The main window of a player: a top-level client window whose WM_CLASS
    // instance or class equals `wmClass` (case-insensitively). A window of
    // process `pid` (_NET_WM_PID) wins over one found by class alone, and a
    // window that is transient for no other over a dialog or tool window;
    // among equals the first the window manager lists. 0 when none.
    Window FindMainWindow(std::string_view wmClass, pid_t pid);

    // Whether _NET_WM_STATE holds _NET_WM_STATE_ABOVE.
    bool IsAbove(Window window);
    // Whether _NET_WM_STATE holds both maximised states.
    bool IsMaximized(Window window);

    // A synthetic key press and release of the key with this keysym
    // (a Latin-1 letter) and modifier mask (ShiftMask 1, ControlMask 4,
    // Mod1Mask/Alt 8), sent to the window.
    bool SendKey(Window window, std::uint32_t keysym, std::uint16_t modifiers);

    // _NET_ACTIVE_WINDOW: shows, de-iconifies and activates the window.
    void Activate(Window window);
    // WM_CHANGE_STATE to IconicState (minimise without activating).
    void Iconify(Window window);
    // _NET_WM_STATE toggle of _NET_WM_STATE_ABOVE: always on top, or no
    // longer (what the window manager does with it, IsAbove reads back).
    void ToggleAbove(Window window);
    // _NET_WM_STATE add (true) or remove (false) both maximised states.
    void SetMaximized(Window window, bool maximized);

    static constexpr std::uint16_t ShiftMask = 1;
    static constexpr std::uint16_t ControlMask = 4;
    static constexpr std::uint16_t Mod1Mask = 8;

private:
    bool Connect();
    std::uint32_t Atom(const char* name);
    bool HasState(Window window, std::uint32_t state);
    void ClientMessage(Window window, std::uint32_t type, const std::uint32_t (&data)[5]);

    xcb_connection_t* FConnection = nullptr;
    Window FRoot = 0;
    std::map<std::string, std::uint32_t> FAtoms; // of this connection
};
