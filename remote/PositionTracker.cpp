/*
 * Estimates the play position between asynchronous queries by storing each reading with its time
 * and running it forward while the player plays. At most one query is awaited: FSerial pairs it
 * with its Answer, and FStale marks that something changed after it was sent, so it must be
 * repeated.
 */
#include "remote/PositionTracker.h"

#include <algorithm>

using namespace std::chrono;

TPositionTracker::TPositionTracker(TAsk ask, std::function<TTimePoint()> clock, milliseconds interval)
    : FAsk(std::move(ask)), FClock(std::move(clock)), FInterval(std::max(interval, MinQueryInterval))
{
}

std::int64_t TPositionTracker::Position()
{
    const TTimePoint now = FClock();
    GiveUpLateQuery(now);
    if (!FOutstanding && (FStale || !FEverAsked || now - FAskedAt >= FInterval))
        Ask(now);
    return Extrapolate(now);
}

std::optional<std::int64_t> TPositionTracker::Recent(milliseconds age) const
{
    const TTimePoint now = FClock();
    if (!FHaveReading || now - FReadAt > age)
        return std::nullopt;
    return Extrapolate(now);
}

void TPositionTracker::Answer(unsigned serial, std::optional<TPlayerReading> reading)
{
    if (!FOutstanding || serial != FSerial)
        return; // given up, or not the query awaited
    FOutstanding = false;
    const TTimePoint now = FClock();
    if (FStale) {
        Ask(now); // the reply may predate what changed
        return;
    }
    // An empty answer keeps the old reading, and the estimate runs on from it.
    if (reading)
        Take(*reading, now);
}

void TPositionTracker::Refresh()
{
    const TTimePoint now = FClock();
    GiveUpLateQuery(now);
    if (FOutstanding)
        FStale = true;
    else
        Ask(now);
}

void TPositionTracker::Shift(std::int64_t deltaMs)
{
    const TTimePoint now = FClock();
    // Moves the estimate at once, before the player confirms it, and stops at the start: 3000 ms
    // shifted by -5000 gives 0.
    if (FHaveReading)
        Take({std::max<std::int64_t>(0, Extrapolate(now) + deltaMs), FReading.State}, now);
    Refresh();
}

void TPositionTracker::Stopped()
{
    Take({0, TPlayState::psStopped}, FClock());
    Refresh();
}

void TPositionTracker::Reset()
{
    FReading = {};
    FHaveReading = false;
    FOutstanding = false;
    FStale = false;
    FEverAsked = false;
    ++FSerial; // nothing sent before is taken
}

void TPositionTracker::Ask(TTimePoint now)
{
    // The state is set before FAsk runs, so an answer delivered within that call is already
    // accepted.
    FOutstanding = true;
    FStale = false;
    FEverAsked = true;
    FAskedAt = now;
    FAsk(++FSerial);
}

void TPositionTracker::GiveUpLateQuery(TTimePoint now)
{
    if (FOutstanding && now - FAskedAt >= QueryTimeout)
        FOutstanding = false; // FStale stays: the next query goes out at once
}

std::int64_t TPositionTracker::Extrapolate(TTimePoint now) const
{
    if (!FHaveReading)
        return 0;
    if (FReading.State != TPlayState::psPlaying)
        return FReading.PositionMs;
    // The lower bound keeps a clock that steps back from lowering the position; the upper one
    // halts the estimate when readings stop coming. Within these bounds, 10000 ms read 400 ms ago
    // gives 10400.
    const auto since = std::clamp(duration_cast<milliseconds>(now - FReadAt), milliseconds(0), MaxExtrapolation);
    return FReading.PositionMs + since.count();
}

void TPositionTracker::Take(TPlayerReading reading, TTimePoint now)
{
    FReading = reading;
    FReadAt = now;
    FHaveReading = true;
}
