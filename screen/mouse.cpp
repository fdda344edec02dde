// mouse.cpp -- the mouse reading the game takes, and the rules of the mouse state (see mouse.h).
#include "screen/mouse.h"

#include "screen/record.h"

namespace screen {

bool query_mouse(int32_t& x, int32_t& y, int32_t& wheel, int32_t& buttons, int32_t& confined) {
    std::lock_guard guard(g_screen.lock);
    const Mouse& m = g_screen.mouse;
    // The terminal fallback shows no surface and has no pointer over it: nothing to read.
    if (!g_screen.backend || !g_screen.has_surface || !m.focus || !m.pointer_inside) {
        x = y = wheel = buttons = confined = -1;
        return false;
    }
    x = m.x, y = m.y, wheel = m.wheel, buttons = m.buttons, confined = 0;
    return true;
}

void focus_changed_locked(bool focus) {
    g_screen.mouse.focus = focus;
    g_screen.mouse.buttons = 0;
}

void pointer_moved_locked(const PointerSpot& spot) {
    Mouse& m = g_screen.mouse;
    m.pointer_inside = spot.on_screen;
    if (spot.on_screen) m.x = spot.x, m.y = spot.y;
}

void pointer_over_screen_locked(bool over) { g_screen.mouse.pointer_inside = over; }

void button_changed_locked(int32_t bit, bool down) {
    if (down) g_screen.mouse.buttons |= bit;
    else g_screen.mouse.buttons &= ~bit;
}

void buttons_held_locked(int32_t mask) {
    for (int32_t bit = 1; bit <= 16; bit <<= 1)
        if ((mask & bit) != (g_screen.mouse.buttons & bit)) button_changed_locked(bit, (mask & bit) != 0);
}

void wheel_turned_locked(int32_t step) {
    // Wraps as a 32-bit count would, without the undefined overflow of a signed addition.
    g_screen.mouse.wheel =
        static_cast<int32_t>(static_cast<uint32_t>(g_screen.mouse.wheel) + static_cast<uint32_t>(step));
}

}  // namespace screen
