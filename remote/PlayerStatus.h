// TPlayerStatus: what the panel shows of the player it drives, from the
// link's last reading of it (no question of its own).
#pragma once

#include "remote/PositionTracker.h"

#include <string>
#include <vector>

struct TPlayerStatus {
    std::string Name;  // the player's own name ("Audacious", MPRIS Identity); "" when none is found
    bool Read = false; // a reading has told State and Track
    TPlayState State = TPlayState::psStopped;
    bool Track = false; // it has a current track (stopped without one, idle: nothing playing)
    std::string Artist, Title; // of the track, as the player tells them (UTF-8; may be empty)
    // What the player says it can do (true until a reading tells).
    bool CanGoNext = true, CanGoPrevious = true, CanControl = true;

    friend bool operator==(const TPlayerStatus&, const TPlayerStatus&) = default;
};

// A player on the bus, as the player menu lists it.
struct TPlayerEntry {
    std::string Window; // the handle's name (its unique bus name)
    std::string Name;   // its identity ("Audacious", "mpv", "VLC media player")

    friend bool operator==(const TPlayerEntry&, const TPlayerEntry&) = default;
};
