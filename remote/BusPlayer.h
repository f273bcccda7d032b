// A media player found on the session bus.
#pragma once

#include <sys/types.h>

#include <string>

struct TBusPlayer {
    std::string Unique;     // ":1.42"
    std::string BusName;    // its first well-known name in sorted order
    bool Audacious = false; // owns org.atheme.audacious
    pid_t Pid = 0;
    std::string WmClass;    // the WM_CLASS of its windows
};
