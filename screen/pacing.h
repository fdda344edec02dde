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

// sleep_ms and pace_ms against the real clock, for the backends whose game thread really sleeps.
void sleep_by_clock(int ms);
void pace_by_clock(int ms);
// One round of wait_key on the real clock: 50 ms, short enough that a key ends the wait at once.
void key_wait_by_clock();

}  // namespace screen
