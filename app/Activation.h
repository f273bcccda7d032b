// Bringing the main window to the front for a launch that handed its files
// over: on X11 with the user time of the launch's startup id, as the window
// manager expects of an application that activates itself, and completing
// the launch's startup notification (the launcher's busy cursor ends).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class QWidget;

// The X server time in a startup id ("..._TIME<decimal>"), if it has one.
std::optional<std::uint32_t> StartupTimestamp(std::string_view startupId);

// Shows the window normal (not minimised), raises and activates it: on X11
// with _NET_ACTIVE_WINDOW at the startup id's time and the startup
// notification's "remove" message; on Wayland with the id as the activation
// token; elsewhere as Qt activates a window.
void BringToFront(QWidget* window, std::string_view startupId);
