// glyph_match.h -- reads text back from pixels: a cell's set pixels matched against the font.
#pragma once

#include <cstdint>

#include "screen/font.h"

// The code page 437 code whose glyph has exactly these set pixels (row by row, top bit leftmost),
// preferring the printable ASCII codes; -1 when none has.
inline int match_glyph(const uint8_t rows[8]) {
    auto matches = [&](int code) {
        for (int r = 0; r < 8; ++r)
            if (screen::kFont[code][r] != rows[r]) return false;
        return true;
    };
    for (int code = 32; code < 127; ++code)
        if (matches(code)) return code;
    for (int code = 0; code < 256; ++code)
        if (matches(code)) return code;
    return -1;
}
