// open_close.h -- opening the screen on a backend, and which backend it is open on.
//
// open_screen (screen.h, in open_close.cpp) picks the backend among those the build has: SDL, else
// the terminal, on the desktop; the page's canvas in a browser. The tests pick their own (headless).
// close_screen, in screen.h for the game, is here too.
#pragma once

#include "screen/backend.h"

namespace screen {

// Opens the screen on a backend: a fresh surface, console and key queue, the mouse's position
// kept. Without a surface (the terminal) drawing does nothing and there is no pointer.
bool open_with_backend(const Backend* backend, bool has_surface, bool full_screen);
// The backend the screen is open on, or null when it is closed.
const Backend* current_backend();

}  // namespace screen
