// text_reader.cpp -- text read back from the headless surface, for the tests.
#include <string>

#include "glyph_match.h"
#include "headless_fixture.h"

std::string text_at(int row, int column, int length) {
    std::string text;
    for (int k = column; k < column + length; ++k) {
        const auto rows = cell_bits([&](int dx, int dy) {
            return screen::get_pixel(float((k - 1) * 8 + dx), float((row - 1) * 8 + dy)) != screen::COLOR_BLACK;
        });
        const int code = match_glyph(rows.data());
        text += code < 0 ? '?' : static_cast<char>(code);
    }
    return text;
}
