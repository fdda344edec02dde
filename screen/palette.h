// palette.h -- the standard VGA default palette of 256 colours, as 0xRRGGBB.
#pragma once

#include <cstdint>

namespace screen {

extern const uint32_t kPalette[256];

}  // namespace screen
