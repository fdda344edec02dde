// level.cpp -- building an attempt at a level (see level.h).
//
// The surface is the world: the disc and the lines are drawn and then forgotten, and the
// steering loop finds them again by reading pixels.
#include "game/level.h"

#include <cmath>

#include "game/highscore.h"
#include "game/random.h"
#include "screen/screen.h"

namespace game {

using namespace screen;

namespace {

int32_t random_below(int32_t n) { return static_cast<int32_t>(std::floor(random_unit() * n)); }

}  // namespace

void build_level(GameState& s) {
    if (s.level == 0) s.level = 1;  // the first attempt after a restart
    clear_screen();

    locate(2, 1);
    print_text(" Highscore:  ", false);
    s.high_score = load_high_score();
    print_number(s.high_score, true);
    print_text(" Deine Punkte:", false);
    print_number(s.score, true);

    s.levelpunkte = 1000000000;
    s.head_x = kStartX, s.head_y = kStartY;
    s.direction = Direction::unten;

    // The centre may lie one pixel past the right or bottom edge; the outlines are clipped.
    s.target_x = random_below(kWidth) + 1;
    s.target_y = random_below(kHeight) + 1;
    for (int r = 1; r <= 20; ++r) draw_circle(float(s.target_x), float(s.target_y), float(r), COLOR_YELLOW);

    for (int32_t i = 0; i < s.level; ++i) {
        // Drawn in this order, so a scripted random source lays out the same level every time.
        const int32_t y2 = random_below(kHeight), x2 = random_below(kWidth);
        const int32_t y1 = random_below(kHeight), x1 = random_below(kWidth);
        draw_line(float(x1), float(y1), float(x2), float(y2), COLOR_RED);
    }
}

}  // namespace game
