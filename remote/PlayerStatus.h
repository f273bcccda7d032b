// TPlayerStatus: what the panel shows of the player it drives, from the
// link's last reading of it (no question of its own).
#pragma once

#include "remote/PositionTracker.h"

#include <string>

struct TPlayerStatus {
    std::string Name;  // the player's own name ("Audacious", MPRIS Identity); "" when none is found
    bool Read = false; // a reading has told State and Track
    TPlayState State = TPlayState::psStopped;
    bool Track = false; // it has a current track (stopped without one, idle: nothing playing)

    friend bool operator==(const TPlayerStatus&, const TPlayerStatus&) = default;
};
