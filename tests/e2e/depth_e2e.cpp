// depth_e2e.cpp -- the real game on a 16-bit X display, as some VNC and remote desktops run.
//
// There the window's pixels are 5-6-5 rather than 32 bits, and the game must show its picture all
// the same: the title over its noise, a level, the falling line and rails drawn with the mouse.
// Every colour is read back as the display holds it, each channel cut to 5, 6 or 5 bits.
#include "bot.h"
#include "e2e_common.h"
#include "title_screen.h"

constexpr int kDepth = 16;

TEST(DepthEndToEnd, A16BitDisplayShowsTheTitleOverItsNoise) {
    xdriver::XServer x(800, 600, false, kDepth);
    RunningGame game(x);
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert")) << "the screen stays black";

    Shot shot;
    const Placement p = game.placement();
    ASSERT_EQ(p.scale, 1.0);
    ASSERT_EQ(take_shot(x).depth, kDepth);
    // From the second sweep on the noise covers the whole screen and the texts change colour.
    ASSERT_TRUE(xdriver::wait_until([&] { return shows_whole_title(shot = take_shot(x), p); }, kPatience));
    xdriver::write_png(std::string(BUILD_DIR) + "/title16.png", shot.rgb, shot.width, shot.height);
    expect_noise_over_the_screen(shot, p);
}

namespace {

using bot::Surface;

// A rail laid across this row, far from column 400 where the line falls; level 1 of the tests'
// seed has nothing red or yellow there.
constexpr int kRailRow = 480, kRailLeft = 60, kRailRight = 260;

struct LevelSeen {
    bool started = false;  // the title showed, and Enter started level 1
    bool fell = false;     // the white line came down column 400 from the top
    int rail_pixels = -1;  // red pixels laid by the mouse; -1 when the level ended first
};

struct ButtonReleaser {
    Display* d;
    ~ButtonReleaser() { xdriver::button(d, 1, false); }
};

// One game: level 1 starts, the line falls, and the mouse lays a rail with the left button held.
LevelSeen play_level(xdriver::XServer& x) {
    LevelSeen seen;
    RunningGame game(x);
    const ButtonReleaser releaser{x.display()};
    bot::Player player(x, [&] { return game.placement(); });
    game.point_at_window();
    if (!game.wait_text(20, 30, "Pexa presentiert")) return seen;
    xdriver::key(x.display(), "Return");
    if (!game.wait_text(5, 1, " levelpunkte:")) return seen;
    seen.started = true;

    // The line falls down column 400: nothing of the level lies beside it.
    seen.fell = player.wait_for([&](const Surface& s) { return bot::head_row(s) >= 20 || player.level_over(s, 1); }) &&
                bot::head_row(player.last()) >= 20;
    if (!seen.fell) return seen;
    const Surface before = player.last();

    // The game reads the pointer at the rail's start before the button goes down, so the rail
    // starts there; then each stretch shows before the pointer moves on.
    player.move_to({kRailLeft, kRailRow});
    if (!player.wait_steps(1, 3)) return seen;
    xdriver::button(x.display(), 1, true);
    for (int px = kRailLeft + 50; px <= kRailRight; px += 50) {
        player.move_to({px, kRailRow});
        const bool shown =
            player.wait_for([&](const Surface& s) { return player.level_over(s, 1) || s.is(px, kRailRow, bot::kRed); });
        if (!shown || player.level_over(player.last(), 1)) return seen;
    }
    xdriver::button(x.display(), 1, false);
    seen.rail_pixels = 0;
    for (int px = kRailLeft; px <= kRailRight; ++px)
        seen.rail_pixels += player.last().is(px, kRailRow, bot::kRed) && !before.is(px, kRailRow, bot::kRed);
    return seen;
}

}  // namespace

TEST(DepthEndToEnd, A16BitDisplayShowsALevelTheFallingLineAndARail) {
    xdriver::XServer x(800, 600, false, kDepth);
    const LevelSeen seen = play_level(x);
    ASSERT_TRUE(seen.started) << "the title or the level's status line does not show";
    ASSERT_TRUE(seen.fell) << "the line does not show falling down column 400";
    // Every pixel of the rail, from column 60 to 260: the line falls far from it.
    EXPECT_EQ(seen.rail_pixels, kRailRight - kRailLeft + 1) << "the rail laid with the mouse does not show whole";
}
