// state.h -- the one screen record: surface, palette, console, key queue and mouse, under one lock.
//
// The portable services (surface, console, keyboard, mouse) work on this record; a backend only
// shows it and feeds input into it. Whoever touches a field holds `lock`.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "screen/screen.h"

namespace screen {

// What a backend provides: bringing a display up and down, and the pacing. The SDL display,
// the terminal fallback and the headless screen of the tests each fill one in.
struct Backend {
    bool (*open)();          // called without the lock; true once the display shows the surface
    void (*close)();         // called without the lock; gives the display back
    void (*sleep)(int ms);   // sleeps the game thread (the tests' screen only pretends)
    void (*pace)(int ms);    // one round of a paced loop (pace_ms); the tests' screen pretends
    void (*before_poll)();   // at the start of every poll_key: the terminal yields, tests script keys
};

// A queued key: a code page 437 character 1..255, or kExtended plus an extended code.
constexpr uint16_t kExtended = 0x100;
constexpr uint16_t kCloseRequest = kExtended | 107;

struct KeyQueue {
    static constexpr int kCapacity = 15;
    std::array<uint16_t, kCapacity> keys{};
    int first = 0;
    int count = 0;
    bool arrived = false;  // a key came since the last poll_key or wait_key
};

struct Mouse {
    int32_t x = 0, y = 0, wheel = 0, buttons = 0;
    bool focus = true;           // the screen has the input focus
    bool pointer_inside = true;  // in a window: the pointer is over its inner area
};

struct Console {
    int row = 1, column = 1;  // counted from 1
    uint8_t foreground = COLOR_WHITE;
    uint8_t background = COLOR_BLACK;
    // The characters as written, for a backend that shows text rather than pixels.
    std::array<uint8_t, kTextRows * kTextColumns> chars{};
    std::array<uint8_t, kTextRows * kTextColumns> colours{};
};

struct ScreenState {
    std::mutex lock;
    const Backend* backend = nullptr;  // null: closed
    bool has_surface = false;          // false in the terminal fallback: drawing does nothing
    std::array<uint8_t, kWidth * kHeight> pixels{};
    std::array<bool, kHeight> row_changed{};  // rows the display has not shown yet
    bool any_row_changed = false;
    Console console;
    KeyQueue keys;
    Mouse mouse;
};

extern ScreenState g_screen;

// The standard VGA palette as 0xRRGGBB, and the 8 x 8 glyphs of code page 437.
extern const uint32_t kPalette[256];
extern const uint8_t kFont[256][8];

// Nearest whole number, halves away from zero. Far-off values (and NaN) are pinned a long way off
// the surface, where they stay off it without overflowing an int.
inline int to_pixel(double v) {
    constexpr double kFar = 1e9;
    if (!(v > -kFar && v < kFar)) return v > 0 ? static_cast<int>(kFar) : -static_cast<int>(kFar);
    return v > 0 ? static_cast<int>(v + 0.5) : static_cast<int>(v - 0.5);
}

// Marks every row for the display, as after a switch of presentation or a repaint request.
void mark_all_rows_locked();
// Called by backends with the lock held.
void queue_key_locked(uint16_t key);

// Set from a signal handler: SIGINT, SIGTERM and SIGHUP end the program as Escape on the title does.
extern std::atomic<bool> g_end_requested;
// Ends the program (exit code 0) when a signal asked for it; called where the game thread waits.
void end_if_requested();

// The backend the screen is open on, or null when it is closed.
const Backend* open_backend();
// Opens the screen on a given backend; open_screen picks SDL or the terminal.
bool open_with_backend(const Backend* backend, bool has_surface);

}  // namespace screen
