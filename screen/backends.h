// backends.h -- the three ways the screen can be shown: SDL, the terminal, and not at all (tests).
#pragma once

#include "screen/state.h"

namespace screen {

// The display's thread on SDL2; full screen first when asked, else a window.
const Backend& sdl_backend(bool full_screen);
// Text in the terminal and keys from standard input, for when no display can be had.
const Backend& terminal_backend();
// pace_ms against the real clock, for the backends that really sleep.
void pace_by_clock(int ms);

}  // namespace screen
