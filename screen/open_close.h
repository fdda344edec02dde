// open_close.h -- opening the screen on a backend, and which backend it is open on.
//
// open_screen (screen.h) picks the backend: sdl/open_screen.cpp on the desktop, web/open_screen.cpp
// in a browser; the tests pick their own. close_screen, in screen.h for the game, is here too.
#pragma once

#include "screen/backend.h"

namespace screen {

// Opens the screen on a backend: a fresh surface, console and key queue, the mouse's position
// kept. Without a surface (the terminal) drawing does nothing and there is no pointer.
bool open_with_backend(const Backend* backend, bool has_surface, bool full_screen);
// The backend the screen is open on, or null when it is closed.
const Backend* open_backend();

}  // namespace screen
