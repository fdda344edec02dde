// pointer_e2e.cpp -- a drag with the left button held that leaves the game's window and comes back.
//
// While a button is held the window goes on hearing of the pointer beyond its edge. Out there the
// pointer is not over the screen, so no rail may run toward it; back inside, the next rail joins
// the last place read inside to the first place read back in.
#include <iostream>

#include "bot.h"
#include "e2e_common.h"

namespace {

using bot::Surface;

// The drag: in along row 440 to column 700, out past the right edge at 880 (the window is 800
// wide), down to row 520 out there, and back in at (700, 520).
constexpr int kStartX = 600, kInX = 700, kOutX = 880, kOutRow = 470;
constexpr int kTopRow = 440, kBottomRow = 520;

// Level 1 of the tests' seed has nothing red or yellow in or right of the drag, and the line falls
// far from it down column 400, so every pixel of the rails is known.
struct Drag {
    bool level_ran = false;  // level 1 lasted through the whole drag
    std::string stopped;     // otherwise, where the game was given up
    int first_rail = 0;      // red pixels of the stretch inside, (600..700, 440)
    int join = 0;            // of the join of the last reading inside to the first back in
    int beyond = 0;          // new red pixels between the join and the window's right edge
};

struct ButtonReleaser {
    Display* d;
    ~ButtonReleaser() { xdriver::button(d, 1, false); }
};

bool is_new_red(const Surface& before, const Surface& now, int x, int y) {
    return now.is(x, y, bot::kRed) && !before.is(x, y, bot::kRed);
}

Drag drag(xdriver::XServer& x) {
    Drag r;
    RunningGame game(x);
    const ButtonReleaser releaser{x.display()};
    bot::Player player(x, [&] { return game.placement(); });
    r.stopped = "at the start of the level";
    if (!game.wait_size(800, 600)) return r;
    game.point_at_window();
    if (!game.wait_text(20, 30, "Pexa presentiert")) return r;
    xdriver::key(x.display(), "Return");
    if (!game.wait_text(5, 1, " levelpunkte:")) return r;
    const Surface before = player.look();
    auto steps = [&](int count) { return player.wait_steps(1, count); };

    // The game reads the start before the button goes down, and the first stretch shows.
    r.stopped = "inside";
    player.move_to({kStartX, kTopRow});
    if (!steps(3)) return r;
    xdriver::button(x.display(), 1, true);
    player.move_to({kInX, kTopRow});
    if (!steps(3)) return r;

    // Out past the right edge, and down, with a few readings at either place.
    r.stopped = "outside";
    player.move_to({kOutX, kOutRow});
    if (!steps(4)) return r;
    player.move_to({kOutX, kBottomRow});
    if (!steps(4)) return r;

    r.stopped = "back inside";
    player.move_to({kInX, kBottomRow});
    if (!steps(4)) return r;
    xdriver::button(x.display(), 1, false);
    if (!steps(2)) return r;
    r.level_ran = true;

    const Surface& now = player.last();
    for (int px = kStartX; px <= kInX; ++px) r.first_rail += is_new_red(before, now, px, kTopRow);
    for (int py = kTopRow; py <= kBottomRow; ++py) r.join += is_new_red(before, now, kInX, py);
    for (int py = kTopRow - 10; py <= kBottomRow + 10; ++py)
        for (int px = kInX + 1; px < 800; ++px) r.beyond += is_new_red(before, now, px, py);
    return r;
}

}  // namespace

TEST(PointerEndToEnd, ADragOutOfTheWindowLaysNoRailOutsideAndJoinsWhereItComesBack) {
    // Without a window manager a large display gets an 800 x 600 window, with room beside it.
    xdriver::XServer x(1024, 768, false);
    const Drag seen = drag(x);
    ASSERT_TRUE(seen.level_ran) << "level 1 ended or hid its points " << seen.stopped;
    std::cout << "red pixels: " << seen.first_rail << " inside, " << seen.join << " in the join, " << seen.beyond
              << " beyond it\n";
    EXPECT_EQ(seen.first_rail, kInX - kStartX + 1) << "the stretch inside the window was not laid whole";
    EXPECT_EQ(seen.join, kBottomRow - kTopRow + 1)
        << "the rail does not join the last reading inside to the first back in";
    EXPECT_EQ(seen.beyond, 0) << "rails ran toward the pointer outside the window";
}
