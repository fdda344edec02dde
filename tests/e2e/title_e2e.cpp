// title_e2e.cpp -- the real game's title screen under Xvfb, driven by real X input.
#include <csignal>

#include "e2e_common.h"
#include "title_screen.h"

TEST(TitleEndToEnd, ShowsTheTitleOverNoiseTakesKeysAndEndsOnEscape) {
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));

    // From the second sweep on the noise covers the whole screen (the texts turn green then).
    Shot shot;
    const Placement p = game.placement();
    ASSERT_EQ(p.scale, 1.0);
    ASSERT_TRUE(xdriver::wait_until([&] { return shows_whole_title(shot = take_shot(x), p); }, kPatience));
    xdriver::write_png(std::string(BUILD_DIR) + "/title.png", shot.rgb, shot.width, shot.height);
    expect_noise_over_the_screen(shot, p);

    // "+" and "-" move the level, one step a press.
    for (int i = 0; i < 3; ++i) xdriver::key(x.display(), "plus");
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 4"));
    xdriver::key(x.display(), "minus");
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 3"));
    xdriver::key(x.display(), "KP_Add");
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 4"));

    // The close box asks, but does not end the game.
    xdriver::request_close(x.display(), game.window);
    xdriver::key(x.display(), "minus");
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 3"));
    EXPECT_TRUE(game.process->running());

    xdriver::key(x.display(), "Escape");
    int code = -1;
    // Wine, without a window manager, waits 2 s for one to confirm that the window is gone
    // (with openbox running the Windows program is gone in 0.1 s); a native program within a second.
    const auto bound = under_wine() ? 5s : 1s;
    ASSERT_TRUE(game.process->wait_exit(bound, code)) << "Escape must end the game at once";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(xdriver::wait_until([&] { return xdriver::find_window(x.display(), "morvaltrek") == 0; }, kPatience));
}

TEST(TitleEndToEnd, EndSignalsEndTheGameWithExitCode0) {
    xdriver::XServer x(800, 600, false);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        RunningGame game(x);
        ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
        expect_signal_ends_game(game, sig);
    }
}

TEST(TitleEndToEnd, AltEnterSwitchesBetweenFullScreenAndWindow) {
    xdriver::XServer x(1600, 900, true);
    RunningGame game(x);
    // Full screen on a 16:9 display: the picture fills the height, 1.5 times, centred.
    ASSERT_TRUE(game.wait_size(1600, 900));
    EXPECT_EQ(game.placement().left, 200);
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));

    xdriver::key_combo(x.display(), {"Alt_L", "Return"});
    ASSERT_TRUE(game.wait_size(800, 600));
    EXPECT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 1"));  // Alt+Enter was no Enter

    xdriver::key_combo(x.display(), {"Alt_L", "KP_Enter"});
    ASSERT_TRUE(game.wait_size(1600, 900));
    EXPECT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    EXPECT_TRUE(game.process->running());
}

TEST(TitleEndToEnd, WithoutAWindowManagerALargeDisplayGetsAWindowOf800x600) {
    // Full screen is asked for, but with nothing to grant it the window keeps its size.
    xdriver::XServer x(1024, 768, false);
    RunningGame game(x);
    ASSERT_TRUE(game.wait_size(800, 600));
    // The picture fills the window one to one.
    EXPECT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
}
