// glyph_match.h -- reads text back from pixels: a cell's set pixels matched against the font.
#pragma once

#include <array>
#include <cstdint>

#include "screen/font.h"

// A cell's pixels as the font stores a glyph: a byte a row, the top bit leftmost, a bit set
// where lit(dx, dy) holds for the pixel dx, dy from the cell's top-left corner.
template <class Lit>
std::array<uint8_t, 8> cell_bits(Lit lit) {
    std::array<uint8_t, 8> rows{};
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            if (lit(dx, dy)) rows[dy] |= static_cast<uint8_t>(0x80 >> dx);
    return rows;
}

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
