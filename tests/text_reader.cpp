// text_reader.cpp -- text read back from the headless surface, for the tests.
#include <string>

#include "glyph_match.h"
#include "headless_fixture.h"

std::string text_at(int row, int column, int length) {
    std::string text;
    for (int k = column; k < column + length; ++k) {
        uint8_t rows[8] = {};
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                const int v = screen::get_pixel(float((k - 1) * 8 + dx), float((row - 1) * 8 + dy));
                if (v != screen::COLOR_BLACK) rows[dy] |= static_cast<uint8_t>(0x80 >> dx);
            }
        const int code = match_glyph(rows);
        text += code < 0 ? '?' : static_cast<char>(code);
    }
    return text;
}
