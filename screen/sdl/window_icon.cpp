// window_icon.cpp -- the program's icon on its window. The pixels are drawn by tools/make_icon.py
// with every other icon of the program and built in, so the window needs no file to find.
#include "screen/sdl/window_icon.h"

#include <cstdint>

namespace screen {

namespace {

constexpr int kIconSize = 64;
constexpr uint32_t kIconPixels[] = {
#include "data/icons/window_icon.inc"
};
static_assert(sizeof kIconPixels / sizeof kIconPixels[0] == kIconSize * kIconSize);

}  // namespace

void set_window_icon(SDL_Window* window) {
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(kIconPixels), kIconSize, kIconSize, 32,
                                                           kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace screen
