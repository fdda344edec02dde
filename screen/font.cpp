// font.cpp -- the 8 x 8 glyphs of code page 437, one byte a row, the leftmost pixel in the top bit.
#include "screen/font.h"

namespace screen {

const uint8_t kFont[256][8] = {
#include "screen/font_cp437.inc"
};

}  // namespace screen
