// Watching a launch of the real program from a test: the windows it maps on
// the screen, and its end.
#pragma once

#include "PlayerSession.h"

#include <xcb/xcb.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace playertest {

// Counts the windows mapped on the screen (children of the root: top-level
// windows, or the frames the window manager puts around them) while it lives.
class MapWatch {
public:
    MapWatch()
    {
        FConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr);
        free(sync);
        Ok = true;
    }
    ~MapWatch() { xcb_disconnect(FConnection); }
    // Maps reported since the last call.
    int Maps()
    {
        int maps = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY)
                ++maps;
            free(e);
        }
        return maps;
    }
    bool Ok = false;

private:
    xcb_connection_t* FConnection = nullptr;
};

// Waits (bounded) for `pid` to end; its exit status, or -1 when it had to be
// killed or did not exit normally. Meanwhile `watch` runs every 10 ms.
int WaitForEnd(pid_t pid, int timeoutMs, const std::function<void()>& watch)
{
    int status = 0;
    const bool ended = WaitUntil(
        [&] {
            watch();
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        timeoutMs);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace playertest
