// record.h -- the one screen record: surface, console, key queue and mouse, under one lock.
//
// The portable services (surface, console, keyboard, mouse) work on this record; a backend only
// shows it and feeds input into it. Whoever touches a field holds `lock`.
#pragma once

#include <array>
#include <cstdint>
#include "screen/row_span.h"
#include "screen/screen.h"
#include "screen/screen_lock.h"

namespace screen {

struct Backend;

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
    bool pointer_inside = true;  // the pointer lies over the screen (always, in full screen)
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
    ScreenLock lock;
    const Backend* backend = nullptr;  // null: closed
    bool has_surface = false;          // false in the terminal fallback: drawing does nothing
    std::array<uint8_t, kWidth * kHeight> pixels{};
    // What the display has not shown yet: per row, the columns that changed, so a display sends
    // only the changed region.
    std::array<RowSpan, kHeight> changed{};
    bool any_row_changed = false;
    Console console;
    KeyQueue keys;
    Mouse mouse;
};

extern ScreenState g_screen;

// Marks every row for the display, as after a switch of presentation or a repaint request.
void mark_all_rows_locked();
// Marks columns from..to (inclusive, on the surface) of row y for the display.
inline void mark_changed_locked(int y, int from, int to) {
    g_screen.changed[y].widen(from, to);
    g_screen.any_row_changed = true;
}
// Appends a key to the queue; a sixteenth pushes the oldest out (keyboard.cpp).
void queue_key_locked(uint16_t key);

}  // namespace screen
