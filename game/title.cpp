// title.cpp -- the title screen: noise swept column by column under texts that change colour.
//
// The texts are drawn again after every column of noise, so they always stand whole while the
// noise sweeps under them, and a key is answered after at most one column. The sweep is paced at
// one column a millisecond: about 0.8 s a sweep on any machine, so the player sees the noise
// sweep from left to right and the texts change colour about once a second, rather than flicker
// through all fifteen colours as fast as the machine can draw.
#include "game/title.h"

#include <cmath>
#include <string>

#include "game/random.h"
#include "screen/screen.h"

namespace game {

namespace {

struct TitleText {
    int row, column;  // row 0: the row after the previous text
    const char* text;
};

constexpr TitleText kHeading[] = {
    {20, 30, "Pexa presentiert"},
    {25, 30, "Morvaltrek Release V1.0"},
    {33, 30, "Level mit + und - einstellen und mit Enter bestaetigen"},
};

// Spelt as the game always had it ("ausssließlich"), on purpose: don't correct it.
constexpr TitleText kDescription[] = {
    {27, 30, "Beschreibung:"},
    {0, 31, "Das Spiel wird ausssließlich mit der Maus gesteuert."},
    {0, 31, "Ziel ist es die weisse Linie geschickt"},
    {0, 31, "in den gelben Kreis zu dirigieren"},
};

void print_at(const TitleText& t) {
    screen::locate(t.row, t.column);
    screen::print_text(t.text, true);
}

void draw_texts(int32_t level) {
    for (const TitleText& t : kHeading) print_at(t);
    screen::locate(35, 48);
    screen::print_text("Level :", false);
    screen::print_number(level, true);
    for (const TitleText& t : kDescription) print_at(t);
}

}  // namespace

void draw_title_column(int32_t x, int32_t colour, int32_t level) {
    // Rows from 1: row 0 keeps its black, and the write at 600 falls off the surface.
    for (int32_t y = 1; y <= screen::kHeight; ++y)
        screen::set_pixel(float(x), float(y), static_cast<int32_t>(std::floor(random_unit() * 256)));
    screen::set_color(colour);
    draw_texts(level);
}

int32_t run_title_screen() {
    int32_t level = 0;
    std::string key;
    for (;;) {
        // The colour runs through the fifteen non-black text colours, one per sweep of the noise.
        for (int32_t colour = 1; colour <= 15; ++colour) {
            // Columns from 1: column 0 keeps its black, and column 800 falls off the surface.
            for (int32_t x = 1; x <= screen::kWidth; ++x) {
                screen::pace_ms(1);
                draw_title_column(x, colour, level);
                key = screen::poll_key();
                if (key == "+") ++level;
                if (key == "-") --level;
                // The limits come before the Enter test, so Enter never starts level 0.
                if (level < 1) level = 1;
                if (level > 100) level = 100;
                if (key == "\r") return level;
                if (key == "\x1b") return 0;
            }
        }
    }
}

}  // namespace game
