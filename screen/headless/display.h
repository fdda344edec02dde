// display.h -- the headless screen: no display and no thread, for tests; complete and deterministic.
//
// The surface, console and key queue are the real ones. Sleeping only advances a pretend clock
// and calls the test's hook, which is where a test queues the keys and sets the mouse reading
// that the next step of the game should see.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace screen::headless {

// Opens the screen on the headless backend: every pixel 0, console and key queue fresh.
// Without a surface it stands in for the terminal fallback: drawing does nothing, no pointer.
void open(bool with_surface = true);
// Queues a key as the display's thread would: one code page 437 character, or "\xFF" + code.
void press(const std::string& key);
// The mouse state the display's thread would keep.
void set_mouse(int32_t x, int32_t y, int32_t buttons);
void turn_wheel(int32_t notches);
void set_focus(bool focus);
void set_pointer_inside(bool inside);
// Called by every sleep and every round of a paced loop, with its length, instead of sleeping.
void on_sleep(std::function<void(int ms)> hook);
// Called at the start of every poll_key, before it takes a key: a test looks at the screen and
// presses the keys this poll should find.
void on_poll(std::function<void()> hook);
// Called each time wait_key finds that no key has come yet: the game waits for a key here, and a
// test presses the one it should get. Without a hook such a wait throws std::logic_error, rather
// than wait for ever.
void on_key_wait(std::function<void()> hook);
// Milliseconds slept so far on the pretend clock, and the clock itself: it starts at 0 when the
// screen opens and moves only in sleeps and in the wakeups of paced loops.
int64_t slept_ms();
std::chrono::steady_clock::duration clock();
// The console cursor, for tests of the text layout.
int cursor_row();
int cursor_column();

}  // namespace screen::headless
