// display.cpp -- the headless screen: no display and no thread, for tests (see display.h).
#include "screen/headless/display.h"

#include <algorithm>
#include <stdexcept>

#include "screen/end_signal.h"
#include "screen/mouse.h"
#include "screen/open_close.h"
#include "screen/pacing.h"
#include "screen/record.h"

namespace screen::headless {

namespace {

std::function<void(int)> g_hook;
std::function<void()> g_poll_hook;
std::function<void()> g_key_wait_hook;
// The pretend clock: it stands still while the game works, and moves only when it sleeps.
PaceClock::time_point g_now;
PaceClock::time_point g_aim;  // the paced loop's next round

bool headless_open(bool) { return true; }
void headless_close() {}
void headless_sleep(int ms) {
    g_now += std::chrono::milliseconds(ms);
    if (g_hook) g_hook(ms);
}
// A round of a paced loop wakes as on a display of 60 frames a second: rounds already due run at
// once, else the pretend clock moves on to the frame of the next one.
void headless_pace(int ms) {
    g_now = std::max(g_now, pace_round(g_aim, std::chrono::milliseconds(ms), kDefaultFrame, g_now));
    if (g_hook) g_hook(ms);
}
void headless_before_poll() {
    if (g_poll_hook) g_poll_hook();
}
void headless_key_wait() {
    // Without a key to come the game would wait for ever: the test is told instead.
    if (!g_key_wait_hook) throw std::logic_error("the game waits for a key, and the test gives none");
    g_key_wait_hook();
}

const Backend kHeadless{headless_open, headless_close,       headless_sleep,
                        headless_pace, headless_before_poll, headless_key_wait};

}  // namespace

void open(bool with_surface) {
    g_hook = nullptr;
    g_poll_hook = nullptr;
    g_key_wait_hook = nullptr;
    g_now = PaceClock::time_point();
    g_aim = PaceClock::time_point();
    g_end_requested = false;
    open_with_backend(&kHeadless, with_surface, false);
    std::lock_guard guard(g_screen.lock);
    g_screen.mouse.x = g_screen.mouse.y = 0;
}

void press(const std::string& key) {
    std::lock_guard guard(g_screen.lock);
    if (key.size() == 2 && key[0] == '\xFF') queue_key_locked(kExtended | static_cast<uint8_t>(key[1]));
    else if (key.size() == 1) queue_key_locked(static_cast<uint8_t>(key[0]));
}

// The input below goes through the same rules as a real display's events.

void set_mouse(int32_t x, int32_t y, int32_t buttons) {
    std::lock_guard guard(g_screen.lock);
    pointer_moved_locked({x, y, true});
    buttons_held_locked(buttons);
}

void turn_wheel(int32_t notches) {
    std::lock_guard guard(g_screen.lock);
    for (int32_t i = 0; i < notches; ++i) wheel_turned_locked(1);
    for (int32_t i = 0; i > notches; --i) wheel_turned_locked(-1);
}

void set_focus(bool focus) {
    std::lock_guard guard(g_screen.lock);
    focus_changed_locked(focus);
}

void set_pointer_inside(bool inside) {
    std::lock_guard guard(g_screen.lock);
    pointer_moved_locked({g_screen.mouse.x, g_screen.mouse.y, inside});
}

void on_sleep(std::function<void(int ms)> hook) { g_hook = std::move(hook); }

void on_poll(std::function<void()> hook) { g_poll_hook = std::move(hook); }

void on_key_wait(std::function<void()> hook) { g_key_wait_hook = std::move(hook); }

int64_t slept_ms() { return std::chrono::duration_cast<std::chrono::milliseconds>(g_now.time_since_epoch()).count(); }

PaceClock::duration clock() { return g_now.time_since_epoch(); }

int cursor_row() {
    std::lock_guard guard(g_screen.lock);
    return g_screen.console.row;
}

int cursor_column() {
    std::lock_guard guard(g_screen.lock);
    return g_screen.console.column;
}

}  // namespace screen::headless
