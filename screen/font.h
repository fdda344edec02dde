// font.h -- the 8 x 8 glyphs of code page 437, one byte a row, the leftmost pixel in the top bit.
#pragma once

#include <cstdint>

namespace screen {

extern const uint8_t kFont[256][8];

}  // namespace screen
