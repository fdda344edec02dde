// console_test.cpp -- the text console: opaque cells, the cursor, wrapping, scrolling, numbers.
#include "glyph_match.h"
#include "headless_fixture.h"
#include "screen/font.h"
#include "screen/record.h"

using namespace screen;

using ConsoleTest = Headless;

namespace {

void expect_cursor(int row, int column) {
    EXPECT_EQ(headless::cursor_row(), row);
    EXPECT_EQ(headless::cursor_column(), column);
}

// The pixels of one cell, as colours.
std::vector<int> cell(int row, int column) {
    // Row after row, so entry i lies at dx = i % 8, dy = i / 8. Rows and columns count from 1:
    // cell (2, 3) starts at pixel (16, 8).
    std::vector<int> out;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            out.push_back(get_pixel(float((column - 1) * 8 + dx), float((row - 1) * 8 + dy)));
    return out;
}

}  // namespace

TEST_F(ConsoleTest, ACellIsOpaqueOverWhateverLayUnderIt) {
    // The noise covers text rows 1 and 2 up to column 10 in colours 16 to 215, so no pixel of it
    // can pass for the ink, 12.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x) set_pixel(float(x), float(y), 16 + (x * 7 + y * 13) % 200);
    set_color(12);
    locate(2, 3);
    print_text("A#", false);
    for (int column : {3, 4}) {
        const std::vector<int> pixels = cell(2, column);
        const uint8_t code = column == 3 ? 'A' : '#';
        for (int i = 0; i < 64; ++i) {
            // The top bit of a font byte is the leftmost pixel: i = 10 is row 1, dx 2, mask 0x20.
            const bool set = kFont[code][i / 8] & (0x80 >> (i % 8));
            ASSERT_EQ(pixels[i], set ? 12 : COLOR_BLACK) << "column " << column << " pixel " << i;
        }
    }
    EXPECT_EQ(text_at(2, 3, 2), "A#");
    // Neighbouring cells keep their noise.
    EXPECT_EQ(get_pixel(15, 8), 16 + (15 * 7 + 8 * 13) % 200);
}

TEST_F(ConsoleTest, GermanLettersUseTheirCodePageGlyphs) {
    locate(1, 1);
    print_text("äß", false);
    for (const std::pair<int, int>& cell_code : {std::pair{0, 0x84}, {1, 0xE1}}) {
        const int k = cell_code.first, code = cell_code.second;
        const auto rows =
            cell_bits([&](int dx, int dy) { return get_pixel(float(k * 8 + dx), float(dy)) == COLOR_WHITE; });
        for (int dy = 0; dy < 8; ++dy) EXPECT_EQ(rows[dy], kFont[code][dy]) << "cell " << k << " row " << dy;
    }
    // Each letter is two bytes in UTF-8 but must take one cell, so the cursor ends in column 3,
    // not 5.
    expect_cursor(1, 3);
}

TEST_F(ConsoleTest, LocateMovesOnlyToCellsOnTheGrid) {
    locate(27, 30);
    print_text("Beschreibung:", true);
    // A 0 keeps that coordinate: the line end left the cursor at (28, 1), and only the column
    // changes.
    locate(0, 31);
    expect_cursor(28, 31);
    // One bad coordinate rejects the whole call: (76, 1) must not move the column to 1 either.
    for (auto [row, column] : {std::pair{76, 1}, {1, 101}, {-1, 5}, {0, -3}}) {
        locate(row, column);
        expect_cursor(28, 31);
    }
    locate(0, 0);
    expect_cursor(28, 31);
    locate(75, 0);
    expect_cursor(75, 31);
}

TEST_F(ConsoleTest, ANumberFollowsATextOnTheSameRow) {
    locate(35, 48);
    print_text("Level :", false);
    // The number brings its own leading blank, the place of a minus sign, which parts it from the
    // colon.
    print_number(5, true);
    EXPECT_EQ(text_at(35, 48, 9), "Level : 5");
    expect_cursor(36, 1);
}

TEST_F(ConsoleTest, NumbersHaveTheirDisplayForm) {
    struct Case {
        int32_t value;
        const char* form;
    };
    const Case cases[] = {{0, " 0"},
                          {-1, "-1"},
                          {5, " 5"},
                          {1000000000, " 1000000000"},
                          {INT32_MIN, "-2147483648"},
                          {INT32_MAX, " 2147483647"}};
    for (const Case& c : cases) {
        EXPECT_EQ(number_form(c.value), c.form);
        // Also needed to bring the cursor back to (1, 1), where the next form is read.
        clear_screen();
        print_number(c.value, false);
        // The longest form has 11 characters, so twelve cells show at least one blank behind every
        // number.
        EXPECT_EQ(text_at(1, 1, 12), std::string(c.form) + std::string(12 - std::string(c.form).size(), ' '));
    }
}

TEST_F(ConsoleTest, TrailingBlanksWipeALongerNumber) {
    locate(5, 1);
    print_number(1000, false);
    // " 1000" is five cells wide and " 999" four, so the first blank after 999 must cover the old
    // last 0.
    print_text("   ", true);
    locate(5, 1);
    print_number(999, false);
    print_text("   ", true);
    EXPECT_EQ(text_at(5, 1, 8), " 999    ");
}

TEST_F(ConsoleTest, AFullRowWrapsAndALineEndAfterItLeavesARowEmpty) {
    locate(10, 1);
    const std::string hundred(100, 'x');
    print_text(hundred, false);
    // The wrap comes with the hundredth character, not with the one after it, which is why a line
    // end then skips row 11.
    expect_cursor(11, 1);
    locate(10, 1);
    print_text(hundred, true);
    expect_cursor(12, 1);
    EXPECT_EQ(text_at(11, 1, 100), std::string(100, ' '));
    // The wrap breaks a text after any character.
    locate(20, 99);
    print_text("abcd", false);
    EXPECT_EQ(text_at(20, 99, 2), "ab");
    EXPECT_EQ(text_at(21, 1, 2), "cd");
    expect_cursor(21, 3);
}

TEST_F(ConsoleTest, ALineEndOnTheLastRowScrollsTheWholeSurface) {
    set_pixel(5, 8, 77);      // text row 2: moves up into row 1
    set_pixel(5, 3, 66);      // text row 1: scrolled away
    set_pixel(100, 599, 55);  // bottom row: moves up, and the freed rows are background
    locate(75, 1);
    // The surface moves up by one text row, 8 pixels: y 8 becomes 0, 599 becomes 591, and the Z
    // lands in row 74.
    print_text("Z", true);
    expect_cursor(75, 1);
    EXPECT_EQ(get_pixel(5, 0), 77);
    EXPECT_TRUE(pixels_of(66).empty());
    EXPECT_EQ(get_pixel(100, 591), 55);
    EXPECT_EQ(text_at(74, 1, 1), "Z");
    for (int y = 592; y < 600; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(get_pixel(float(x), float(y)), COLOR_BLACK);
}

TEST_F(ConsoleTest, ColoursApplyToLaterTextOnly) {
    // The colour checks below read pixel (1, 1) of the glyph, mask 0x40 in its second byte, which
    // must be set for them to mean anything.
    ASSERT_TRUE(kFont[int{'A'}][1] & 0x40);
    set_color(3);
    print_text("A", false);
    // 260 % 256 = 4 is the ink and 1 the background; the first A must keep the colours it was
    // printed in.
    set_color(260, 1);  // taken modulo 256
    print_text("A", false);
    EXPECT_EQ(get_pixel(0 + 1, 1), 3);  // a set pixel of 'A' in the first cell
    EXPECT_EQ(get_pixel(8 + 1, 1), 4);
    EXPECT_EQ(get_pixel(8 + 0, 0), 1);  // its clear pixels take the new background
    EXPECT_EQ(get_pixel(0, 0), COLOR_BLACK);
}
