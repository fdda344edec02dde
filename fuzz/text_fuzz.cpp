// text_fuzz.cpp -- any text at any cursor position, through the console of the headless screen.
//
// An input is five bytes of settings, then four bytes of a number when flag 2 asks for one, then
// the text:
//   row (mod 81) and column (mod 111) for locate, so that 0 and cells off the grid occur too;
//   foreground and background;
//   flags: 1 end_line, 2 a number is printed, 4 the number comes before the text rather than after,
//          8 set_color with the foreground alone.
// The console runs beside a model of its own: the cursor, the characters and colours of every
// cell and every pixel of the surface must come out as the model says.
#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "check.h"
#include "screen/cp437.h"
#include "screen/font.h"
#include "screen/headless/display.h"
#include "screen/record.h"
#include "screen/screen.h"

namespace {

using screen::kTextColumns;
using screen::kTextRows;
using screen::kWidth;

// The well-formed UTF-8 character at pos and its length, after the table of the Unicode
// standard rather than by decoding; 0 when the bytes there are no character.
size_t utf8_at(std::string_view text, size_t pos, char32_t& c) {
    const auto byte = [&](size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : -1; };
    const auto in = [](int v, int low, int high) { return v >= low && v <= high; };
    const auto tail = [&](size_t i) { return in(byte(i), 0x80, 0xBF); };
    const int lead = byte(0);
    size_t length = 0;
    if (lead < 0x80) length = 1;
    else if (in(lead, 0xC2, 0xDF)) length = tail(1) ? 2 : 0;
    else if (lead == 0xE0) length = in(byte(1), 0xA0, 0xBF) && tail(2) ? 3 : 0;
    else if (lead == 0xED) length = in(byte(1), 0x80, 0x9F) && tail(2) ? 3 : 0;
    else if (in(lead, 0xE1, 0xEF)) length = tail(1) && tail(2) ? 3 : 0;
    else if (lead == 0xF0) length = in(byte(1), 0x90, 0xBF) && tail(2) && tail(3) ? 4 : 0;
    else if (lead == 0xF4) length = in(byte(1), 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
    else if (in(lead, 0xF1, 0xF3)) length = tail(1) && tail(2) && tail(3) ? 4 : 0;
    if (length == 0) return 0;
    static constexpr int kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    c = static_cast<char32_t>(lead & kLeadBits[length]);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
    return length;
}

// The code page 437 codes the console should write for a text.
std::string expected_codes(std::string_view text) {
    std::string codes;
    for (size_t pos = 0; pos < text.size();) {
        char32_t c;
        if (const size_t length = utf8_at(text, pos, c)) {
            int code = c < 128 ? static_cast<int>(c) : '?';
            for (int k = 128; k < 256 && c >= 128; ++k)
                if (screen::unicode_from_cp437(static_cast<uint8_t>(k)) == c) code = k;
            codes.push_back(static_cast<char>(code));
            pos += length;
        } else {
            codes.push_back(text[pos++]);  // no UTF-8 here: the byte is the code itself
        }
    }
    return codes;
}

std::string expected_number_form(int32_t value) {
    const int64_t wide = value;
    return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide);
}

struct Cell {
    uint8_t code = ' ', colour = 0, background = 0;
    bool blank = true;  // cleared or scrolled in: background only, whatever the glyph of ' '
};

struct Model {
    std::array<Cell, kTextRows * kTextColumns> cells{};
    int row = 1, column = 1;
    uint8_t foreground = screen::COLOR_WHITE, background = screen::COLOR_BLACK;

    void locate(int new_row, int new_column) {
        if (new_row == 0) new_row = row;
        if (new_column == 0) new_column = column;
        if (new_row < 1 || new_row > kTextRows || new_column < 1 || new_column > kTextColumns) return;
        row = new_row, column = new_column;
    }
    void line_feed() {
        column = 1;
        if (row < kTextRows) {
            ++row;
            return;
        }
        for (int i = 0; i + kTextColumns < kTextRows * kTextColumns; ++i) cells[i] = cells[i + kTextColumns];
        for (int i = (kTextRows - 1) * kTextColumns; i < kTextRows * kTextColumns; ++i)
            cells[i] = Cell{' ', background, background, true};
    }
    void put(std::string_view codes) {
        for (char ch : codes) {
            const auto code = static_cast<uint8_t>(ch);
            if (code == '\r') {
                column = 1;
            } else if (code == '\n') {
                line_feed();
            } else {
                cells[(row - 1) * kTextColumns + column - 1] = Cell{code, foreground, background, false};
                if (++column > kTextColumns) line_feed();
            }
        }
    }
    uint8_t pixel(int x, int y) const {
        const Cell& cell = cells[(y / 8) * kTextColumns + x / 8];
        const uint8_t bits = cell.blank ? 0 : screen::kFont[cell.code][y % 8];
        return (bits & (0x80 >> (x % 8))) ? cell.colour : cell.background;
    }
    // The 8 pixel lines of a text row; most rows are blank, and those are one fill.
    void draw_row(int row_index, uint8_t* out) const {
        const Cell* row_cells = &cells[row_index * kTextColumns];
        bool blank = true;
        for (int c = 0; c < kTextColumns; ++c)
            blank = blank && row_cells[c].blank && row_cells[c].background == row_cells[0].background;
        if (blank) {
            std::memset(out, row_cells[0].background, kWidth * 8);
            return;
        }
        for (int c = 0; c < kTextColumns; ++c) {
            const Cell& cell = row_cells[c];
            for (int dy = 0; dy < 8; ++dy) {
                const uint8_t bits = cell.blank ? 0 : screen::kFont[cell.code][dy];
                for (int dx = 0; dx < 8; ++dx)
                    out[dy * kWidth + c * 8 + dx] = (bits & (0x80 >> dx)) ? cell.colour : cell.background;
            }
        }
    }
};

struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    open_screen_for_fuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from the same screen: white on black, cleared, the cursor home.
    screen::set_color(screen::COLOR_WHITE, screen::COLOR_BLACK);
    screen::clear_screen();
    Model model;

    Input in{data, size};
    const int row = in.byte() % 81, column = in.byte() % 111;
    const uint8_t foreground = in.byte(), background = in.byte(), flags = in.byte();
    const bool end_line = flags & 1, with_number = flags & 2, number_first = flags & 4;
    int32_t number = 0;
    if (with_number) {
        uint8_t raw[4] = {in.byte(), in.byte(), in.byte(), in.byte()};
        std::memcpy(&number, raw, 4);
    }
    const std::string text(reinterpret_cast<const char*>(in.data), in.size);

    screen::locate(row, column);
    model.locate(row, column);
    if (flags & 8) {
        screen::set_color(foreground);
    } else {
        screen::set_color(foreground, background);
        model.background = background;
    }
    model.foreground = foreground;

    const std::string form = screen::number_form(number);
    FUZZ_CHECK(form == expected_number_form(number));
    const auto print_number = [&] {
        screen::print_number(number, end_line);
        model.put(form);
        if (end_line) model.put("\r\n");
    };
    if (with_number && number_first) print_number();
    screen::print_text(text, end_line);
    model.put(expected_codes(text));
    if (end_line) model.put("\r\n");
    if (with_number && !number_first) print_number();

    const int cursor_row = screen::headless::cursor_row(), cursor_column = screen::headless::cursor_column();
    FUZZ_CHECK(cursor_row >= 1 && cursor_row <= kTextRows);
    FUZZ_CHECK(cursor_column >= 1 && cursor_column <= kTextColumns);
    FUZZ_CHECK(cursor_row == model.row && cursor_column == model.column);

    {
        std::lock_guard guard(screen::g_screen.lock);
        const screen::Console& con = screen::g_screen.console;
        for (size_t i = 0; i < model.cells.size(); ++i) {
            FUZZ_CHECK(con.chars[i] == model.cells[i].code);
            FUZZ_CHECK(con.colours[i] == model.cells[i].colour);
        }
        static uint8_t expected[kWidth * 8];
        for (int r = 0; r < kTextRows; ++r) {
            model.draw_row(r, expected);
            FUZZ_CHECK(std::memcmp(&screen::g_screen.pixels[r * kWidth * 8], expected, sizeof expected) == 0);
        }
    }

    // get_pixel on the cursor's cell and the corners, and -1 just off the surface.
    const float cell_x = float((cursor_column - 1) * 8), cell_y = float((cursor_row - 1) * 8);
    for (const auto& [x, y] : {std::pair{cell_x, cell_y}, {cell_x + 7, cell_y + 7}, {0.f, 0.f}, {799.f, 599.f}}) {
        const int32_t pixel = screen::get_pixel(x, y);
        FUZZ_CHECK(pixel >= 0 && pixel <= 255);
        FUZZ_CHECK(pixel == model.pixel(int(x), int(y)));
    }
    for (const auto& [x, y] : {std::pair{-1.f, 0.f}, {800.f, 0.f}, {0.f, -1.f}, {0.f, 600.f}})
        FUZZ_CHECK(screen::get_pixel(x, y) == -1);
    return 0;
}
