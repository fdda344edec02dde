// screen_reader.cpp -- the game's picture read back from a screenshot (see screen_reader.h).
#include "screen_reader.h"

#include <algorithm>
#include <set>

#include "../glyph_match.h"
#include "screen/palette.h"
#include "xdriver.h"

uint32_t as_shown(uint32_t rgb, int depth) {
    // Any depth but 16 passes the value through whole, top byte included; at 16 that byte is
    // dropped.
    if (depth != 16) return rgb;
    // The low bits are lost here, so near colours merge: red 0x80 and 0x87 both become 16.
    const uint32_t r = (rgb >> 16 & 0xFF) >> 3, g = (rgb >> 8 & 0xFF) >> 2, b = (rgb & 0xFF) >> 3;
    return xdriver::widen_channel(r, 5) << 16 | xdriver::widen_channel(g, 6) << 8 | xdriver::widen_channel(b, 5);
}

// The mask wraps the index into the table: 256 reads entry 0, and -1 reads entry 255.
uint32_t palette_rgb(int index, int depth) { return as_shown(screen::kPalette[index & 0xFF], depth); }

int palette_index(uint32_t rgb, int depth) {
    for (int i = 0; i < 256; ++i)
        if (palette_rgb(i, depth) == rgb) return i;
    return -1;
}

namespace {

// kUnseen has zero in all three channels, so a pixel outside the shot counts as unlit.
bool lit(uint32_t rgb) {
    // Scaled pictures blend at cell edges; the middle of a pixel is clearly lit or clearly black.
    return ((rgb >> 16) & 0xFF) > 0x30 || ((rgb >> 8) & 0xFF) > 0x30 || (rgb & 0xFF) > 0x30;
}

}  // namespace

std::string read_text(const Shot& shot, const Placement& p, int row, int column, int length) {
    std::string text;
    for (int k = column; k < column + length; ++k) {
        // Cells count from 1, pixels from 0: row 20, column 30 starts at surface pixel (232, 152).
        const auto rows = cell_bits(
            [&](int dx, int dy) { return lit(surface_colour(shot, p, (k - 1) * 8 + dx, (row - 1) * 8 + dy)); });
        const int code = match_glyph(rows.data());
        text += code < 0 ? '?' : static_cast<char>(code);
    }
    return text;
}

std::vector<uint32_t> cell_colours(const Shot& shot, const Placement& p, int row, int column, int length) {
    // The set leaves the colours distinct and in ascending order; pixels outside the shot add
    // kUnseen as an entry.
    std::set<uint32_t> colours;
    for (int y = (row - 1) * 8; y < row * 8; ++y)
        for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x)
            colours.insert(surface_colour(shot, p, x, y));
    return {colours.begin(), colours.end()};
}
