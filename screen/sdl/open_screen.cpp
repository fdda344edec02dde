// open_screen.cpp -- which backend the screen opens on at the desktop: SDL, else the terminal.
//
// One file per platform, chosen when the program is linked (the browser has web/open_screen.cpp).
#include <cstdio>

#include "screen/open_close.h"
#include "screen/screen.h"
#include "screen/sdl/display.h"
#include "screen/terminal/display.h"

namespace screen {

bool open_screen(int width, int height, int bits_per_pixel, bool full_screen) {
    if (width != kWidth || height != kHeight || bits_per_pixel != 8) return false;
    if (open_with_backend(&sdl_backend(), true, full_screen)) return true;
    // No display at all: the game carries on in the terminal, its drawing doing nothing, and says
    // so once, apart from the game's own texts.
    std::fputs("morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\n", stderr);
    open_with_backend(&terminal_backend(), false, false);
    return false;
}

}  // namespace screen
