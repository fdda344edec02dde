// key_table.h -- the PC BIOS codes of the keys that type no character, written once for every backend.
//
// A backend names a key in its own terms (an SDL scancode, a browser's KeyboardEvent.code, a
// terminal's escape sequence) and looks its codes up here, so the desktop, the browser and the
// terminal queue the same keys. (The headless backend of the tests takes codes as they are.)
#pragma once

#include <cstdint>

namespace screen {

enum class NamedKey : uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    // The keypad's digits and point: characters with Num Lock on, movement keys without it.
    pad_7,
    pad_8,
    pad_9,
    pad_4,
    pad_5,
    pad_6,
    pad_1,
    pad_2,
    pad_3,
    pad_0,
    pad_point,
    count
};

struct ExtendedCodes {
    uint8_t plain, shift, ctrl;  // 0: nothing
};

// The keys whose codes are characters though they type no text: Enter, Escape, Backspace, Tab.
enum class ControlKey : uint8_t { enter, escape, backspace, tab };

// The key code of a control key as Ctrl and Shift make it: Ctrl+Enter 10, Ctrl+Backspace 127,
// Shift+Tab the extended 15.
uint16_t control_key(ControlKey key, bool ctrl, bool shift);
// Ctrl with a letter (either case): its control code, 1 for A to 26 for Z; 0 for any other key.
uint16_t ctrl_letter(char32_t letter);

// The codes of a named key: Ctrl first, then Shift, then plain. F10 has none: the game never sees
// it, on any backend, though the PC BIOS gives it codes of its own.
const ExtendedCodes& extended_codes(NamedKey key);
// Whether the key is on the keypad (its press types a digit or point with Num Lock on).
bool is_keypad(NamedKey key);
// The key code a press queues, kExtended included, or 0 when the key gives nothing.
uint16_t extended_key(NamedKey key, bool ctrl, bool shift);

}  // namespace screen
