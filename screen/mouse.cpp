// mouse.cpp -- the mouse reading and the pacing of the game thread.
#include <chrono>
#include <thread>

#include "screen/backends.h"
#include "screen/lifecycle.h"
#include "screen/state.h"

namespace screen {

bool query_mouse(int32_t& x, int32_t& y, int32_t& wheel, int32_t& buttons, int32_t& clip) {
    std::lock_guard guard(g_screen.lock);
    const Mouse& m = g_screen.mouse;
    // The terminal fallback shows no surface and has no pointer over it: nothing to read.
    if (!g_screen.backend || !g_screen.has_surface || !m.focus || !m.pointer_inside) {
        x = y = wheel = buttons = clip = -1;
        return false;
    }
    x = m.x, y = m.y, wheel = m.wheel, buttons = m.buttons, clip = 0;
    return true;
}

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

void pace_by_clock(int ms) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point aim;  // the game thread's alone
    const Clock::time_point now = Clock::now();
    aim += std::chrono::milliseconds(ms);
    if (aim <= now) {
        // Late, or the first round: go on from now rather than hurry to make up for lost time.
        aim = now;
        return;
    }
    std::this_thread::sleep_until(aim);
}

}  // namespace screen
