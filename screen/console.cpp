// console.cpp -- the text console: 100 x 75 opaque 8 x 8 cells drawn into the surface.
//
// Cells are opaque on purpose: the status lines are rewritten in place every step, and the three
// blanks after each number must wipe out the digits of a longer number printed before.
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "screen/cp437.h"
#include "screen/font.h"
#include "screen/record.h"

namespace screen {

namespace {

// Each glyph row's eight bits spread into eight bytes of 0xFF or 0x00, in pixel order, so a row of
// a cell is drawn and compared as one 64-bit word. Byte order: every machine the game runs on
// (x86-64, ARM, WebAssembly) stores the low byte first.
static_assert(std::endian::native == std::endian::little);
constexpr auto kRowMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        uint64_t mask = 0;
        for (int dx = 0; dx < 8; ++dx)
            if (bits & (0x80 >> dx)) mask |= uint64_t{0xFF} << (8 * dx);  // pixel dx at byte address dx
        masks[bits] = mask;
    }
    return masks;
}();

void write_cell_locked(uint8_t code) {
    Console& con = g_screen.console;
    const size_t cell = static_cast<size_t>(con.row - 1) * kTextColumns + (con.column - 1);
    con.chars[cell] = code;
    con.colours[cell] = con.foreground;
    if (!g_screen.has_surface) return;
    const int top = (con.row - 1) * 8, left = (con.column - 1) * 8;
    constexpr uint64_t kEveryByte = 0x0101010101010101;
    const uint64_t ink = con.foreground * kEveryByte, paper = con.background * kEveryByte;
    for (int dy = 0; dy < 8; ++dy) {
        uint8_t* out = &g_screen.pixels[static_cast<size_t>(top + dy) * kWidth + left];
        const uint64_t mask = kRowMasks[kFont[code][dy]];
        const uint64_t line = (ink & mask) | (paper & ~mask);
        uint64_t shown;
        std::memcpy(&shown, out, 8);
        // The title and the status lines write the same texts again and again: a cell that stays
        // as it was is nothing new for the display.
        if (shown == line) continue;
        std::memcpy(out, &line, 8);
        mark_changed_locked(top + dy, left, left + 7);
    }
}

// Moves everything, graphics included, up by one text row and frees the bottom row.
void scroll_locked() {
    Console& con = g_screen.console;
    constexpr size_t kRowBytes = static_cast<size_t>(kWidth) * 8;
    if (g_screen.has_surface) {
        std::memmove(g_screen.pixels.data(), g_screen.pixels.data() + kRowBytes, g_screen.pixels.size() - kRowBytes);
        std::memset(g_screen.pixels.data() + g_screen.pixels.size() - kRowBytes, con.background, kRowBytes);
    }
    std::memmove(con.chars.data(), con.chars.data() + kTextColumns, con.chars.size() - kTextColumns);
    std::memset(con.chars.data() + con.chars.size() - kTextColumns, ' ', kTextColumns);
    std::memmove(con.colours.data(), con.colours.data() + kTextColumns, con.colours.size() - kTextColumns);
    std::memset(con.colours.data() + con.colours.size() - kTextColumns, con.background, kTextColumns);
    mark_all_rows_locked();
}

void next_row_locked() {
    Console& con = g_screen.console;
    con.column = 1;
    if (con.row == kTextRows) scroll_locked();
    else ++con.row;
}

// Writes code page 437 codes from the cursor on; CR and LF move the cursor.
void put_locked(std::string_view codes) {
    Console& con = g_screen.console;
    for (char ch : codes) {
        const auto code = static_cast<uint8_t>(ch);
        if (code == '\r') {
            con.column = 1;
        } else if (code == '\n') {
            next_row_locked();
        } else {
            write_cell_locked(code);
            if (++con.column > kTextColumns) next_row_locked();
        }
    }
}

// Prints with the lock held once for the whole text.
void print_codes(std::string_view codes, bool end_line) {
    std::lock_guard guard(g_screen.lock);
    if (!g_screen.backend) return;
    put_locked(codes);
    if (end_line) put_locked("\r\n");
}

}  // namespace

void locate(int row, int column) {
    std::lock_guard guard(g_screen.lock);
    Console& con = g_screen.console;
    const int new_row = row == 0 ? con.row : row;
    const int new_column = column == 0 ? con.column : column;
    if (new_row < 1 || new_row > kTextRows || new_column < 1 || new_column > kTextColumns) return;
    con.row = new_row, con.column = new_column;
}

void set_color(int32_t foreground) {
    std::lock_guard guard(g_screen.lock);
    g_screen.console.foreground = static_cast<uint8_t>(foreground);
}

void set_color(int32_t foreground, int32_t background) {
    std::lock_guard guard(g_screen.lock);
    g_screen.console.foreground = static_cast<uint8_t>(foreground);
    g_screen.console.background = static_cast<uint8_t>(background);
}

void print_text(const std::string& text, bool end_line) {
    // The game's texts are plain ASCII but for a few German letters, so most need no translation.
    bool ascii = true;
    for (char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) print_codes(text, end_line);
    else print_codes(cp437_from_utf8(text), end_line);
}

std::string number_form(int32_t value) {
    // Through 64 bits, so that the magnitude of -2^31 has its ten digits.
    const int64_t wide = value;
    char form[16];
    std::snprintf(form, sizeof form, "%c%lld", wide < 0 ? '-' : ' ', static_cast<long long>(wide < 0 ? -wide : wide));
    return form;
}

void print_number(int32_t value, bool end_line) { print_codes(number_form(value), end_line); }

}  // namespace screen
