/*
 * Finds a player's window on the X server, reads its state and sends it requests over one xcb
 * connection, opened on first use and opened again after it breaks. Each public method first
 * rejects a zero window or empty class name, then calls Connect, and only then uses the
 * connection, the root window or Atom, none of which is checked again further down. Questions wait
 * for the server's reply. State changes go out as messages to the root window for the window
 * manager to carry out, so their effect shows only in a later query.
 */
#include "remote/X11Windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// A reply owned by this scope.
template <typename T>
struct Reply {
    // xcb hands out replies from malloc, hence free rather than delete; null, the result of a
    // failed request, is fine to free. Copying is deleted because two owners would free the same
    // block twice.
    T* p = nullptr;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Action codes for the first data word of a _NET_WM_STATE message.
constexpr std::uint32_t NetWmStateRemove = 0;
constexpr std::uint32_t NetWmStateAdd = 1;
constexpr std::uint32_t NetWmStateToggle = 2;
constexpr std::uint32_t SourcePager = 2; // honoured by window managers that refuse focus stealing
constexpr std::uint32_t IconicState = 3;

} // namespace

TX11Windows::TX11Windows() = default;

TX11Windows::~TX11Windows()
{
    if (FConnection)
        xcb_disconnect(FConnection);
}

// True means FConnection is usable and FRoot belongs to it; both are set only at the end, once a
// root window is found, so a failed attempt leaves no half-open connection behind.
bool TX11Windows::Connect()
{
    if (FConnection && !xcb_connection_has_error(FConnection))
        return true;
    if (FConnection) { // the server went away: try once more per call
        xcb_disconnect(FConnection);
        FConnection = nullptr;
        // Atom numbers are given out by the server, so those of the lost connection may mean
        // something else on the next one.
        FAtoms.clear();
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    // xcb_connect reports failure through an error state, not a null pointer, and even a failed
    // connection has to be disconnected to free it.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    // Steps to the screen DISPLAY names: ":0.1" gives screenNumber 1, so the iterator moves once.
    // If rem reaches 0 first, that screen does not exist.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return false;
    }
    FConnection = c;
    FRoot = it.data->root;
    return true;
}

// Needs an open connection. The 0 passed as only_if_exists makes the server create an unknown
// name, so XCB_ATOM_NONE here means the request failed; that is not cached, and the next call asks
// again.
std::uint32_t TX11Windows::Atom(const char* name)
{
    if (auto it = FAtoms.find(name); it != FAtoms.end())
        return it->second;
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    if (!r)
        return XCB_ATOM_NONE;
    FAtoms.emplace(name, r->atom);
    return r->atom;
}

TX11Windows::Window TX11Windows::FindMainWindow(std::string_view wmClass, pid_t pid)
{
    // An empty name must stop here: a window whose WM_CLASS lacks its second part yields an empty
    // class below and would match it.
    if (wmClass.empty() || !Connect())
        return 0;
    std::vector<Window> clients;
    const std::uint32_t clientList = Atom("_NET_CLIENT_LIST");
    {
        // Lengths are asked for in 4-byte units, here up to 4096 windows, but
        // xcb_get_property_value_length answers in bytes, hence the division by 4. An absent
        // property comes back as a reply with format 0, not as null.
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, FRoot, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (r && r->format == 32) {
            auto* w = static_cast<Window*>(xcb_get_property_value(r.p));
            clients.assign(w, w + xcb_get_property_value_length(r.p) / 4);
        }
    }
    if (clients.empty()) { // no EWMH window manager: the root's children and theirs
        Reply<xcb_query_tree_reply_t> top(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
        if (top) {
            Window* w = xcb_query_tree_children(top.p);
            for (int i = 0; i < xcb_query_tree_children_length(top.p); ++i) {
                clients.push_back(w[i]);
                // Two levels are searched because a reparenting window manager puts the client
                // window inside a frame of its own. A window that vanished meanwhile gives no
                // reply and adds no children.
                Reply<xcb_query_tree_reply_t> sub(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, w[i]), nullptr));
                if (sub) {
                    Window* s = xcb_query_tree_children(sub.p);
                    clients.insert(clients.end(), s, s + xcb_query_tree_children_length(sub.p));
                }
            }
        }
    }

    // The best candidate: a window of the process before one found by class
    // alone, a window of its own before a dialog or tool window that is
    // transient for another; the window manager's order among equals.
    const std::uint32_t netWmPid = Atom("_NET_WM_PID");
    // strcasecmp needs a terminating zero, which a string_view does not promise.
    const std::string wanted(wmClass);
    Window best = 0;
    // Below the lowest score, so that even a transient window found by class alone (0) is taken
    // when nothing better exists.
    int bestScore = -1;
    for (Window w : clients) {
        // All three requests go out before the first reply is awaited, which costs one round trip
        // per window instead of three. The replies are also all collected before any `continue`,
        // so none stays queued in the connection.
        auto classCookie = xcb_get_property(FConnection, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        auto pidCookie = xcb_get_property(FConnection, 0, w, netWmPid, XCB_ATOM_CARDINAL, 0, 1);
        auto transientCookie = xcb_get_property(FConnection, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
        Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(FConnection, classCookie, nullptr));
        Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(FConnection, pidCookie, nullptr));
        Reply<xcb_get_property_reply_t> transient(xcb_get_property_reply(FConnection, transientCookie, nullptr));
        if (!cls || cls->format != 8)
            continue;
        // "instance\0class\0"
        const char* v = static_cast<const char*>(xcb_get_property_value(cls.p));
        const std::string value(v, static_cast<std::size_t>(xcb_get_property_value_length(cls.p)));
        const std::size_t split = value.find('\0');
        const std::string instance = value.substr(0, split);
        std::string klass = split == std::string::npos ? std::string() : value.substr(split + 1);
        klass = klass.substr(0, klass.find('\0'));
        if (strcasecmp(instance.c_str(), wanted.c_str()) != 0 && strcasecmp(klass.c_str(), wanted.c_str()) != 0)
            continue;
        // With pid 0 or less no window counts as the process's own, and class and transience alone
        // decide. The length test keeps the read inside the value, which is empty when the
        // property has another type.
        const bool ofProcess = pid > 0 && owner && owner->format == 32 && xcb_get_property_value_length(owner.p) == 4 &&
                               *static_cast<std::uint32_t*>(xcb_get_property_value(owner.p)) == static_cast<std::uint32_t>(pid);
        const bool isTransient = transient && transient->format == 32 && xcb_get_property_value_length(transient.p) == 4 &&
                                 *static_cast<std::uint32_t*>(xcb_get_property_value(transient.p)) != 0;
        // Own process and not transient gives 3, own process but transient 2, class alone 1, class
        // alone and transient 0. A dialog of the right process thus beats a main window of another
        // one.
        const int score = (ofProcess ? 2 : 0) + (isTransient ? 0 : 1);
        // Strictly greater, so the first of several equal windows stays.
        if (score > bestScore) {
            best = w;
            bestScore = score;
        }
    }
    return best;
}

bool TX11Windows::HasState(Window window, std::uint32_t state)
{
    if (!window || !Connect() || state == XCB_ATOM_NONE)
        return false;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, window, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!r || r->format != 32)
        return false;
    auto* atoms = static_cast<std::uint32_t*>(xcb_get_property_value(r.p));
    for (int i = 0; i < xcb_get_property_value_length(r.p) / 4; ++i)
        if (atoms[i] == state)
            return true;
    return false;
}

bool TX11Windows::IsAbove(Window window)
{
    // Connect has to run before Atom, which is evaluated as an argument, ahead of the Connect
    // inside HasState.
    return window && Connect() && HasState(window, Atom("_NET_WM_STATE_ABOVE"));
}

bool TX11Windows::IsMaximized(Window window)
{
    return window && Connect() && HasState(window, Atom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           HasState(window, Atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// True means the key was found and both events were sent, not that the window acted on them.
bool TX11Windows::SendKey(Window window, std::uint32_t keysym, std::uint16_t modifiers)
{
    if (!window || !Connect())
        return false;
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        FConnection, xcb_get_keyboard_mapping(FConnection, first, static_cast<std::uint8_t>(count)), nullptr));
    if (!map)
        return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
    const int perCode = map->keysyms_per_keycode;
    xcb_keycode_t code = 0;
    // The mapping is a table with perCode keysyms per key, and only the first, unshifted column is
    // compared. With first 8 and perCode 7, a match at syms[210] is k = 30, keycode 38. A capital
    // letter is therefore normally asked for by its small letter's keysym plus ShiftMask. Code 0
    // can mean "not found" because X keycodes start at 8.
    for (int k = 0; k < count && !code; ++k)
        if (syms[k * perCode] == keysym)
            code = static_cast<xcb_keycode_t>(first + k);
    if (!code)
        return false;

    for (std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        // Press and release share this layout, so one struct serves both. It is zeroed first
        // because xcb_send_event copies a full 32 bytes, padding included.
        xcb_key_press_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = type;
        event.detail = code;
        event.time = XCB_CURRENT_TIME;
        event.root = FRoot;
        event.event = window;
        event.child = XCB_NONE;
        event.state = modifiers;
        event.same_screen = 1;
        const std::uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(FConnection, 0, window, mask, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(FConnection);
    return true;
}

// The event names the window it concerns but is sent to the root, where the window manager listens
// through the substructure masks. Callers must have connected already. Without the flush the
// request could sit in xcb's output buffer.
void TX11Windows::ClientMessage(Window window, std::uint32_t type, const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(FConnection, 0, FRoot,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(FConnection);
}

void TX11Windows::Activate(Window window)
{
    if (!window || !Connect())
        return;
    ClientMessage(window, Atom("_NET_ACTIVE_WINDOW"), {SourcePager, XCB_CURRENT_TIME, 0, 0, 0});
}

void TX11Windows::Iconify(Window window)
{
    if (!window || !Connect())
        return;
    ClientMessage(window, Atom("WM_CHANGE_STATE"), {IconicState, 0, 0, 0, 0});
}

void TX11Windows::ToggleAbove(Window window)
{
    if (!window || !Connect())
        return;
    ClientMessage(window, Atom("_NET_WM_STATE"), {NetWmStateToggle, Atom("_NET_WM_STATE_ABOVE"), 0, SourcePager, 0});
}

void TX11Windows::SetMaximized(Window window, bool maximized)
{
    if (!window || !Connect())
        return;
    // Both directions travel in one message, so the window manager changes them together;
    // IsMaximized is true only when both are set.
    ClientMessage(window, Atom("_NET_WM_STATE"),
                  {maximized ? NetWmStateAdd : NetWmStateRemove, Atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                   Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), SourcePager, 0});
}
