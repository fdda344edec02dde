// open_screen.cpp -- which backend the screen opens on in a browser: the page's canvas.
//
// One file per platform, chosen when the program is linked (the desktop has sdl/open_screen.cpp).
#include "screen/open_close.h"
#include "screen/screen.h"
#include "screen/web/display.h"

namespace screen {

bool open_screen(int width, int height, int bits_per_pixel, bool full_screen) {
    if (width != kWidth || height != kHeight || bits_per_pixel != 8) return false;
    return open_with_backend(&web_backend(), true, full_screen);
}

}  // namespace screen
