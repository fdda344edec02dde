// pacing.h -- the pauses of the game thread on the backends that really sleep.
#pragma once

namespace screen {

// sleep_ms and pace_ms against the real clock, for the backends whose game thread really sleeps.
void sleep_by_clock(int ms);
void pace_by_clock(int ms);

}  // namespace screen
