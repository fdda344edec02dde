// title_screen.h -- what the real title screen must show, read back from the X server.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screen_reader.h"

struct TitleText {
    int row, column;
    std::string text;
};

// The texts as far as the screen reader can read them: row 28 up to its German letter.
inline const std::vector<TitleText> kTitleTexts = {
    {20, 30, "Pexa presentiert"},
    {25, 30, "Morvaltrek Release V1.0"},
    {27, 30, "Beschreibung:"},
    {28, 31, "Das Spiel wird ausssli"},
    {29, 31, "Ziel ist es die weisse Linie geschickt"},
    {30, 31, "in den gelben Kreis zu dirigieren"},
    {33, 30, "Level mit + und - einstellen und mit Enter bestaetigen"},
    {35, 48, "Level : 1"},
};

// Whether surface pixel (x, y) lies in a cell of the title's texts (row 28 to its end).
inline bool inside_title_text(int x, int y) {
    const int row = y / 8 + 1, column = x / 8 + 1;
    if (row == 28) return column >= 31 && column < 31 + 52;
    for (const TitleText& t : kTitleTexts)
        if (t.row == row && column >= t.column && column < t.column + int(t.text.size())) return true;
    return false;
}

// Whether the shot shows the whole title from its second sweep on: every text readable, its
// cells holding exactly the title colour and black. The first sweep, blue, is not taken: before
// it is through, part of the screen has no noise yet.
inline bool shows_whole_title(const Shot& shot, const Placement& p) {
    const int colour = palette_index(surface_colour(shot, p, 29 * 8 + 1, 19 * 8 + 1), shot.depth);
    if (colour < 2) return false;
    for (const TitleText& t : kTitleTexts) {
        if (t.row == 28) continue;  // its German letter is no glyph the reader matches in every font
        if (read_text(shot, p, t.row, t.column, int(t.text.size())) != t.text) return false;
        const std::vector<uint32_t> colours = cell_colours(shot, p, t.row, t.column, int(t.text.size()));
        if (colours != std::vector<uint32_t>{0, palette_rgb(colour, shot.depth)}) return false;
    }
    return true;
}

// Column 0 and row 0 stay black; everywhere else outside the texts the noise shows the palette,
// and nothing but the palette's colours.
inline void expect_noise_over_the_screen(const Shot& shot, const Placement& p) {
    std::set<uint32_t> noise;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t c = surface_colour(shot, p, x, y);
            if (x == 0 || y == 0) ASSERT_EQ(c, 0u) << "column 0 and row 0 stay black: " << x << "," << y;
            else if (!inside_title_text(x, y)) noise.insert(c);
        }
    EXPECT_GT(noise.size(), 200u) << "the palette shows in the noise";
    for (uint32_t c : noise) ASSERT_GE(palette_index(c, shot.depth), 0) << std::hex << c;
}
