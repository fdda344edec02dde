// steering.cpp -- the steering loop: the line crawls a pixel a step and red pixels pull it.
//
// The loop keeps no map: it learns of rails, obstacles and the target only by reading the pixels
// around the head. Red is a rail, yellow is the target, everything else (its own white trail
// among it) is empty space.
#include "game/steering.h"

#include <cmath>

#include "screen/screen.h"

namespace game {

using namespace screen;

int32_t decay(int32_t levelpunkte) {
    // A true division rounded to nearest with ties to even (the default rounding mode): 150
    // becomes 148 and 50 stays 50, where the points bottom out.
    const double value = levelpunkte - levelpunkte / 100.0;
    return static_cast<int32_t>(std::nearbyint(value));
}

namespace {

// The four side neighbours; a disc touched only at a corner does not count.
constexpr Offset kSides[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

void print_status(const GameState& s) {
    locate(5, 1);
    print_text(" levelpunkte:", false);
    print_number(s.levelpunkte, false);
    print_text("   ", true);  // the blanks wipe the last digits of a longer number
    print_text(" level:", false);
    print_number(s.level, false);
    print_text("   ", true);
}

}  // namespace

LevelOutcome run_steering_loop(GameState& s) {
    for (;;) {
        s.levelpunkte = decay(s.levelpunkte);

        // The previous reading becomes the rail's anchor, unless it failed (-1) or the wheel was
        // turned back past zero, which freezes the anchor where it is.
        if (s.mouse_wheel >= 0) s.anchor_x = s.mouse_x, s.anchor_y = s.mouse_y;
        int32_t confined = 0;
        query_mouse(s.mouse_x, s.mouse_y, s.mouse_wheel, s.mouse_buttons, confined);
        // The left button alone draws: a mask of exactly 1, not a bit test.
        if (s.mouse_buttons == 1)
            draw_line(float(s.mouse_x), float(s.mouse_y), float(s.anchor_x), float(s.anchor_y), COLOR_RED);

        // A rail laid in this step already steers. The first probe reads the pixel below through
        // y + 0.5, which the screen rounds to the next row.
        const int32_t x = s.head_x, y = s.head_y;
        for (int d = 0; d < 8; ++d) {
            const float py = d == 0 ? float(y) + 0.5f : float(y + kStep[d].dy);
            if (get_pixel(float(x + kStep[d].dx), py) == COLOR_RED) {
                s.direction = static_cast<Direction>(d);
                break;
            }
        }
        for (const Offset& side : kSides) {
            if (get_pixel(float(x + side.dx), float(y + side.dy)) == COLOR_YELLOW) {
                print_text("WINNER", true);
                return LevelOutcome::won;
            }
        }

        const Offset step = step_of(s.direction);
        s.head_x += step.dx, s.head_y += step.dy;
        set_pixel(float(s.head_x), float(s.head_y), COLOR_WHITE);
        sleep_ms(10);
        print_status(s);

        // The field reaches one pixel past the right and bottom edges; the head moves at most a
        // pixel per axis, so it always lands exactly on one of these.
        if (s.head_y == kFieldBottom + 1 || s.head_y == -1 || s.head_x == -1 || s.head_x > kFieldRight) {
            print_text("LOSER", true);
            return LevelOutcome::lost;
        }
        s.key = poll_key();
        if (s.key == "\x1b") return LevelOutcome::quit;
    }
}

}  // namespace game
