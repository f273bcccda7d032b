/*
 * Turns a launch's startup id into X11 client messages, or a Wayland token, that bring an existing
 * window forward. BringToFront drives the rest: it ends the launch's notification, then either
 * asks the window manager for activation with the time read by StartupTimestamp or leaves
 * activation to Qt. The two functions that send messages address the root window and do not flush,
 * so BringToFront does that after them.
 */
#include "app/Activation.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

// The last "_TIME" counts, and all that follows it must be a decimal number that fits 32 bits:
// "a_TIME123" gives 123, while "a_TIME12x", "a_TIME" and an overflowing number give nothing.
std::optional<std::uint32_t> StartupTimestamp(std::string_view startupId)
{
    const auto at = startupId.rfind("_TIME");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = startupId.substr(at + 5);
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return time;
}

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // The reply is allocated by xcb and has to be freed here; a failed request gives a null reply
    // and so XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t Root(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The startup notification message that ends the launch `id`: its text in
// 20-byte pieces, the first of type _NET_STARTUP_INFO_BEGIN, the rest
// _NET_STARTUP_INFO, the terminating zero byte included.
void EndStartupNotification(xcb_connection_t* connection, xcb_window_t window, std::string_view id)
{
    std::string text = "remove: ID=";
    for (const char c : id) {
        if (c == ' ' || c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    // This zero counts in size(), so the loop sends it too. With the 11-byte prefix, an id of 8
    // unescaped characters fills one 20-byte message; a ninth makes 21 bytes, and a second message
    // carries just the zero.
    text += '\0';
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    for (std::size_t at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, text.data() + at, std::min<std::size_t>(20, text.size() - at));
        xcb_send_event(connection, 0, Root(connection), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

void ActivateAt(xcb_connection_t* connection, xcb_window_t window, std::uint32_t time)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_NONE;
    // The substructure masks deliver the request to the window manager, which selects these events
    // on the root window.
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void BringToFront(QWidget* window, std::string_view startupId)
{
    if (!window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        xcb_connection_t* connection = x11->connection();
        const auto window_id = static_cast<xcb_window_t>(window->winId());
        if (!startupId.empty())
            EndStartupNotification(connection, window_id, startupId);
        // With a time, the request above replaces Qt's activation, hence the return; an id without
        // one still had its notification ended and goes on to activateWindow().
        if (const auto time = StartupTimestamp(startupId)) {
            ActivateAt(connection, window_id, *time);
            xcb_flush(connection);
            return;
        }
        xcb_flush(connection);
    } else if (!startupId.empty() && QGuiApplication::platformName() == QLatin1String("wayland")) {
        // Qt's Wayland window takes the token from the environment when it
        // asks to be activated.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray(startupId.data(), static_cast<qsizetype>(startupId.size())));
    }
    window->activateWindow();
}
