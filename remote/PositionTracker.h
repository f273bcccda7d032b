// TPositionTracker: the player's play position without waiting for the
// player. It asks the player for a reading (position and play state) once
// per query interval (5 times a second by default, never more than 10),
// one query outstanding at a time, and between
// replies advances the last reading with a monotonic clock while the player
// plays, as MPRIS clients do with Position and Rate. A query unanswered
// after 250 ms is given up; its reply, should it still come, is ignored, as
// is any reply that is not the one awaited. While no reading comes in the
// position advances for at most 2 s past the last one, then stands.
//
// Plain C++: the link sends the queries and hands the replies back.
//
//   TPositionTracker tracker([&](unsigned serial) { SendQuery(serial); });
//   ... on the reply:  tracker.Answer(serial, TPlayerReading{ms, TPlayState::psPlaying});
//   label = tracker.Position();   // never waits
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

enum class TPlayState { psStopped, psPlaying, psPaused };

struct TPlayerReading {
    std::int64_t PositionMs = 0;
    TPlayState State = TPlayState::psStopped;
};

class TPositionTracker {
public:
    using TClock = std::chrono::steady_clock;
    using TTimePoint = TClock::time_point;
    // Sends one query; its reply (or failure) comes back through Answer
    // with the same serial, at any later time or never.
    using TAsk = std::function<void(unsigned serial)>;

    static constexpr std::chrono::milliseconds DefaultQueryInterval{200};
    static constexpr std::chrono::milliseconds MinQueryInterval{100};
    static constexpr std::chrono::milliseconds QueryTimeout{250};
    static constexpr std::chrono::milliseconds MaxExtrapolation{2000};

    // `interval` is raised to MinQueryInterval when shorter.
    explicit TPositionTracker(TAsk ask, std::function<TTimePoint()> clock = &TClock::now,
                              std::chrono::milliseconds interval = DefaultQueryInterval);

    // The position now, in milliseconds (0 before any reading). Sends a
    // query when one is due and none is outstanding; never waits.
    std::int64_t Position();
    // The position now when the last reading is at most `age` old; nothing
    // otherwise. Sends nothing.
    std::optional<std::int64_t> Recent(std::chrono::milliseconds age) const;
    // The play state of the last reading (stopped before any).
    TPlayState State() const { return FReading.State; }

    // The reply to query `serial`: a reading, or nothing when the player
    // answered with an error. Replies to queries given up, overtaken or sent
    // before a Refresh are ignored.
    void Answer(unsigned serial, std::optional<TPlayerReading> reading);

    // Something changed the position or the state (a command of ours, a
    // seek signal, a change of state): a fresh reading is asked at once, or
    // as soon as the outstanding query ends; until it comes, a reply to a
    // query sent before now is not taken.
    void Refresh();
    // A command whose effect is known: the position moves by `deltaMs` (not
    // before the start) or the player stops at 0, until the fresh reading
    // this also asks for.
    void Shift(std::int64_t deltaMs);
    void Stopped();

    // Forgets everything (another player, or the player went away):
    // position 0, stopped, no query outstanding.
    void Reset();

    bool QueryOutstanding() const { return FOutstanding; }

private:
    void Ask(TTimePoint now);
    void GiveUpLateQuery(TTimePoint now);
    std::int64_t Extrapolate(TTimePoint now) const;
    void Take(TPlayerReading reading, TTimePoint now);

    TAsk FAsk;
    std::function<TTimePoint()> FClock;
    std::chrono::milliseconds FInterval;
    TPlayerReading FReading;
    TTimePoint FReadAt{};      // when FReading was taken
    bool FHaveReading = false;
    unsigned FSerial = 0;      // of the last query sent
    bool FOutstanding = false;
    TTimePoint FAskedAt{};
    bool FEverAsked = false;
    bool FStale = false;       // the outstanding query was sent before a Refresh
};
