// pacing.cpp -- the game thread's pauses: sleep_ms and pace_ms through the open backend.
#include "screen/pacing.h"

#include <chrono>
#include <thread>

#include "screen/end_signal.h"
#include "screen/open_close.h"
#include "screen/screen.h"

namespace screen {

namespace {

// A pause of the game thread through the open screen's backend. A signal's request to end the
// program is heard on both sides of it.
void pause_with(void (*Backend::*pause)(int), int32_t ms) {
    end_if_requested();
    const Backend* backend = open_backend();
    if (backend && ms > 0) (backend->*pause)(ms);
    end_if_requested();
}

}  // namespace

void sleep_ms(int32_t ms) { pause_with(&Backend::sleep, ms); }

void pace_ms(int32_t ms) { pause_with(&Backend::pace, ms); }

void sleep_by_clock(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void key_wait_by_clock() { sleep_by_clock(50); }

void aim_next_round(PaceClock::time_point& aim, PaceClock::duration interval, PaceClock::time_point now,
                    PaceClock::duration slack) {
    aim += interval;
    if (aim < now - slack) aim = now;
}

void pace_by_clock(int ms) {
    static PaceClock::time_point aim;  // the game thread's alone; the first round is late, and starts from now
    const PaceClock::time_point now = PaceClock::now();
    aim_next_round(aim, std::chrono::milliseconds(ms), now);
    if (aim > now) std::this_thread::sleep_until(aim);
}

}  // namespace screen
