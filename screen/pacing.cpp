// pacing.cpp -- the game thread's pauses: sleep_ms and pace_ms through the open backend.
#include "screen/pacing.h"

#include <atomic>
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
    const Backend* backend = current_backend();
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

PaceClock::time_point pace_round(PaceClock::time_point& aim, PaceClock::duration interval, PaceClock::duration frame,
                                 PaceClock::time_point now) {
    aim_next_round(aim, interval, now, 2 * frame);
    if (aim <= now) return now;
    const PaceClock::duration since_origin = aim.time_since_epoch();
    const auto frames = (since_origin + frame - PaceClock::duration(1)) / frame;  // rounded up
    return PaceClock::time_point(frames * frame);
}

namespace {

// Written by the display's thread when it opens, read by the game thread's pauses.
std::atomic<int64_t> g_frame_ns{std::chrono::nanoseconds(kDefaultFrame).count()};

}  // namespace

void set_frame_rate(int hz) {
    const int64_t frame = hz > 0 ? (1'000'000'000 + hz - 1) / hz : std::chrono::nanoseconds(kDefaultFrame).count();
    g_frame_ns.store(frame, std::memory_order_relaxed);
}

void pace_by_clock(int ms) {
    static PaceClock::time_point aim;  // the game thread's alone; the first round is late, and starts from now
    const PaceClock::time_point now = PaceClock::now();
    const std::chrono::nanoseconds frame(g_frame_ns.load(std::memory_order_relaxed));
    const PaceClock::time_point wake = pace_round(aim, std::chrono::milliseconds(ms), frame, now);
    if (wake > now) std::this_thread::sleep_until(wake);
}

}  // namespace screen
