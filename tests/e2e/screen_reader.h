// screen_reader.h -- the game's picture read back from a screenshot of the X server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A screenshot, of the whole screen or of a part of it. A pixel of the screen that the shot does not
// hold reads as kUnseen, which is no colour at all: no text, no rail and no line shows there.
constexpr uint32_t kUnseen = 0xFF000000;
struct Shot {
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row-major
    int width = 0, height = 0;
    int depth = 24;         // of the X server: at 16 bits every colour shows in 5-6-5 bits
    int left = 0, top = 0;  // the screen pixel of the shot's first one
    uint32_t at(int x, int y) const {
        x -= left, y -= top;
        return x >= 0 && y >= 0 && x < width && y < height ? rgb[static_cast<size_t>(y) * width + x] : kUnseen;
    }
};

// Where the 800 x 600 picture lies on the screen: its top-left corner and its scale.
struct Placement {
    int left = 0, top = 0;
    double scale = 1.0;
    // The screen pixel nearest the middle of surface pixel (x, y).
    int sx(int x) const { return left + static_cast<int>((x + 0.5) * scale); }
    int sy(int y) const { return top + static_cast<int>((y + 0.5) * scale); }
};

// The colour shown for surface pixel (x, y).
inline uint32_t surface_colour(const Shot& shot, const Placement& p, int x, int y) { return shot.at(p.sx(x), p.sy(y)); }

// A colour as a display of `depth` bits shows it and a screenshot reads it back: unchanged at 24
// bits; at 16 each channel keeps its top 5, 6 and 5 bits, widened again to 8.
uint32_t as_shown(uint32_t rgb, int depth);

// The colour a palette index shows in, and the palette index of a colour exactly as shown (or -1).
// At 16 bits a few indices share a colour; the lowest is returned.
uint32_t palette_rgb(int index, int depth = 24);
int palette_index(uint32_t rgb, int depth = 24);

// The text in a row of cells (counted from 1), each cell matched against the font; a pixel counts
// as set when it is not black. '?' for a cell that matches no glyph.
std::string read_text(const Shot& shot, const Placement& p, int row, int column, int length);

// The distinct colours inside the cells of a row of text.
std::vector<uint32_t> cell_colours(const Shot& shot, const Placement& p, int row, int column, int length);
