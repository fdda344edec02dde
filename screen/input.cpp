// input.cpp -- the rules of the mouse state that hold on every backend (see input.h).
#include "screen/input.h"

#include "screen/state.h"

namespace screen {

void focus_changed_locked(bool focus) {
    g_screen.mouse.focus = focus;
    g_screen.mouse.buttons = 0;
}

void pointer_moved_locked(const PointerSpot& spot) {
    Mouse& m = g_screen.mouse;
    m.pointer_inside = spot.on_screen;
    if (spot.on_screen) m.x = spot.x, m.y = spot.y;
}

void button_changed_locked(int32_t bit, bool down) {
    if (down) g_screen.mouse.buttons |= bit;
    else g_screen.mouse.buttons &= ~bit;
}

void wheel_turned_locked(int32_t step) {
    // Wraps as a 32-bit count would, without the undefined overflow of a signed addition.
    g_screen.mouse.wheel =
        static_cast<int32_t>(static_cast<uint32_t>(g_screen.mouse.wheel) + static_cast<uint32_t>(step));
}

}  // namespace screen
