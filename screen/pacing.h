// pacing.h -- the pacing rule of every paced loop, and the game thread's pauses by the real clock.
#pragma once

#include <chrono>

namespace screen {

using PaceClock = std::chrono::steady_clock;

// Moves `aim` on to the next round of a paced loop: `interval` after the round it last aimed at,
// so that a round's own work counts toward the interval. When that time is more than `slack`
// past already, the loop goes on from `now`: after a stall, no burst of rounds to catch up. The
// game's paced loops, the SDL display's passes and the browser's rounds all follow this one rule.
void aim_next_round(PaceClock::time_point& aim, PaceClock::duration interval, PaceClock::time_point now,
                    PaceClock::duration slack = {});

// A paced loop wakes at most once a frame: the display shows no more than that. 60 a second
// where the display's own refresh is not known.
// Frames are counted in whole nanoseconds, rounded up, so that 60 frames never end short of a second.
constexpr PaceClock::duration kDefaultFrame = std::chrono::nanoseconds((1'000'000'000 + 59) / 60);

// One round of a paced loop that wakes once a frame. `aim` moves on by `interval`, so the rounds
// keep their pace on the clock (a sweep of 800 one-millisecond rounds takes 0.8 s), but a round
// whose time has come runs at once, and the loop sleeps only when the next round is still to come:
// then to the first frame at or after it, on a grid of frames counted from the clock's origin. So
// one wakeup runs every round due by its frame, in order. After a stall of more than two frames
// the loop goes on from `now`, without a burst to catch up. Returns when to wake: `now` when the
// round is due.
PaceClock::time_point pace_round(PaceClock::time_point& aim, PaceClock::duration interval, PaceClock::duration frame,
                                 PaceClock::time_point now);

// sleep_ms and pace_ms against the real clock, for the backends whose game thread really sleeps.
void sleep_by_clock(int ms);
void pace_by_clock(int ms);
// The display's refresh, where the backend knows it: paced loops wake once per refresh.
void set_frame_rate(int hz);
// One round of wait_key on the real clock: 50 ms, short enough that a key ends the wait at once.
void key_wait_by_clock();

}  // namespace screen
