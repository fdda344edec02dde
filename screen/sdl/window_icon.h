// window_icon.h -- the program's icon on its window, for the taskbar and the window switcher.
#pragma once

#include <SDL.h>

namespace screen {

void set_window_icon(SDL_Window* window);

}  // namespace screen
