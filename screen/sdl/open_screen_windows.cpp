// open_screen_windows.cpp -- which backend the screen opens on under Windows: SDL, or none.
//
// One file per platform, chosen when the program is linked (sdl/open_screen.cpp on the Linux
// desktop). The game is a windowed program, usually started with a double click: there is no
// terminal to carry on in, so where no window opens the player is told so, and the game ends.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#include "screen/open_close.h"
#include "screen/screen.h"
#include "screen/sdl/display.h"

namespace screen {

bool open_screen(int width, int height, int bits_per_pixel, bool full_screen) {
    if (width != kWidth || height != kHeight || bits_per_pixel != 8) return false;
    if (open_with_backend(&sdl_backend(), true, full_screen)) return true;
    MessageBoxW(nullptr, L"Morvaltrek konnte kein Fenster öffnen.", L"morvaltrek", MB_OK | MB_ICONERROR);
    std::exit(0);  // like every end of the game
}

}  // namespace screen
