// mouse.h -- the rules of the mouse state that hold on every backend.
//
// A backend turns its own events into these calls, with the screen lock held, so that the focus,
// the pointer beyond the screen, the buttons and the wheel behave the same wherever the game runs.
#pragma once

#include <cstdint>

namespace screen {

// Where a pointer lies on the surface.
struct PointerSpot {
    int32_t x = -1, y = -1;  // the surface pixel under it; -1 when it is off the screen
    bool on_screen = false;
};

// The screen gained or lost the input focus. Either way every button counts as released: a
// button held while the focus moved would otherwise stay down for ever.
void focus_changed_locked(bool focus);
// The pointer moved. Off the screen the readings fail until it is back, and its last place on
// the screen stays, so that the next rail joins the last reading inside to the first one back in.
void pointer_moved_locked(const PointerSpot& spot);
// The pointer came over the screen or left it where its place is not known: it entered or left
// the window, or the window moved under it. Off the screen the readings fail, as above.
void pointer_over_screen_locked(bool over);
// A button went down or up; bit is 1 (left), 2 (right), 4 (middle), 8 or 16 (the extra ones).
void button_changed_locked(int32_t bit, bool down);
// The buttons held now, as a mask of the bits above: each one that changed goes down or up.
void buttons_held_locked(int32_t mask);
// One wheel step: +1 away from the player, -1 toward. The count has no bound but its width.
void wheel_turned_locked(int32_t step);

}  // namespace screen
