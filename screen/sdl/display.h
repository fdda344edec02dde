// display.h -- the SDL2 backend: a display thread that shows the surface in a window or full screen.
#pragma once

#include "screen/backend.h"

namespace screen {

// The display's thread on SDL2: full screen first when asked, else a window.
const Backend& sdl_backend();

}  // namespace screen
