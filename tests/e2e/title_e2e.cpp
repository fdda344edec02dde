// title_e2e.cpp -- the real game's title screen under Xvfb, driven by real X input.
#include <csignal>
#include <set>

#include "e2e_common.h"

namespace {

struct TitleText {
    int row, column;
    std::string text;
};

const TitleText kTexts[] = {
    {20, 30, "Pexa presentiert"},
    {25, 30, "Morvaltrek Release V1.0"},
    {27, 30, "Beschreibung:"},
    {28, 31, "Das Spiel wird ausssli"},  // up to the German letter
    {29, 31, "Ziel ist es die weisse Linie geschickt"},
    {30, 31, "in den gelben Kreis zu dirigieren"},
    {33, 30, "Level mit + und - einstellen und mit Enter bestaetigen"},
    {35, 48, "Level : 1"},
};

bool inside_text(int x, int y) {
    const int row = y / 8 + 1, column = x / 8 + 1;
    if (row == 28) return column >= 31 && column < 31 + 52;
    for (const TitleText& t : kTexts)
        if (t.row == row && column >= t.column && column < t.column + int(t.text.size())) return true;
    return false;
}

}  // namespace

TEST(TitleEndToEnd, ShowsTheTitleOverNoiseTakesKeysAndEndsOnEscape) {
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));

    // From the second sweep on the noise covers the whole screen (the texts turn green then).
    Shot shot;
    const Placement p = game.placement();
    ASSERT_EQ(p.scale, 1.0);
    auto whole_title = [&] {
        shot = take_shot(x);
        const int colour = palette_index(surface_colour(shot, p, 29 * 8 + 1, 19 * 8 + 1));
        if (colour < 2) return false;
        for (const TitleText& t : kTexts) {
            if (t.row == 28) continue;
            if (read_text(shot, p, t.row, t.column, int(t.text.size())) != t.text) return false;
            // Exactly two colours in the cells: the title colour and black.
            const std::vector<uint32_t> colours = cell_colours(shot, p, t.row, t.column, int(t.text.size()));
            if (colours != std::vector<uint32_t>{0, palette_rgb(colour)}) return false;
        }
        return true;
    };
    ASSERT_TRUE(xdriver::wait_until(whole_title, kPatience));
    xdriver::write_png(std::string(BUILD_DIR) + "/title.png", shot.rgb, shot.width, shot.height);

    std::set<uint32_t> noise;
    for (int y = 0; y < 600; ++y)
        for (int x0 = 0; x0 < 800; ++x0) {
            const uint32_t c = surface_colour(shot, p, x0, y);
            if (x0 == 0 || y == 0) ASSERT_EQ(c, 0u) << "column 0 and row 0 stay black: " << x0 << "," << y;
            else if (!inside_text(x0, y)) noise.insert(c);
        }
    EXPECT_GT(noise.size(), 200u);  // the whole palette shows in the noise
    for (uint32_t c : noise) ASSERT_GE(palette_index(c), 0) << std::hex << c;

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
    ASSERT_TRUE(game.process->wait_exit(1s, code)) << "Escape must end the game within a second";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(xdriver::wait_until([&] { return xdriver::find_window(x.display(), "morvaltrek") == 0; }, kPatience));
}

TEST(TitleEndToEnd, EndSignalsEndTheGameWithExitCode0) {
    xdriver::XServer x(800, 600, false);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        RunningGame game(x);
        ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
        game.process->signal(sig);
        int code = -1;
        ASSERT_TRUE(game.process->wait_exit(kPatience, code)) << strsignal(sig);
        EXPECT_EQ(code, 0) << strsignal(sig);
        EXPECT_TRUE(xdriver::wait_until([&] { return xdriver::find_window(x.display(), "morvaltrek") == 0; }, kPatience));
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
