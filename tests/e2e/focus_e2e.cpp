// focus_e2e.cpp -- another window takes the keyboard focus in the middle of a level.
//
// While the game lacks the focus its mouse readings fail, so a left button held over it lays no
// rail; when the focus comes back the buttons count as released until they are pressed again. A
// player who clicks into another program and back must not find stray rails on the field.
// Full screen, the picture stands still while another program has the focus (the game plays on
// into its surface) and comes back whole with the focus.
#include <cmath>
#include <iostream>

#include "bot.h"
#include "e2e_common.h"

// Xlib only here, after gtest: its macros clash with gtest's names.
#include <X11/Xlib.h>

namespace {

using bot::Surface;

// Rails are laid on rows far below the line's start, away from column 400 where it falls. Level 1
// of the tests' seed has nothing red or yellow there, so every pixel of a rail is known.
constexpr int kLeft = 60, kRight = 260;
constexpr int kRowFocused = 480, kRowAway = 500, kRowBack = 520, kRowPressedAgain = 540;

// Pixels of the row from kLeft to kRight that are red now and were not red before: a rail laid
// meanwhile. The level's own red line was there before and does not count.
int new_red(const Surface& before, const Surface& now, int y) {
    int n = 0;
    for (int x = kLeft; x <= kRight; ++x) n += now.is(x, y, bot::kRed) && !before.is(x, y, bot::kRed);
    return n;
}

// A small window of our own, to hand the focus to. Override-redirect keeps a window manager from
// placing it elsewhere.
Window other_window(Display* d, int x, int y) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, 40, 40, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(d, w);
    XSync(d, False);
    xdriver::wait_until(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
        },
        kPatience);
    return w;
}

int ignore_error(Display*, XErrorEvent*) { return 0; }

// A window that is gone or not yet shown can't take the focus; the default handler would end the
// whole test program on that error.
void give_focus(Display* d, Window w) {
    XSync(d, False);
    const XErrorHandler before = XSetErrorHandler(ignore_error);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    XSetErrorHandler(before);
}

// Gives the new game the focus outright (a game given up half way may have left it with our own
// window) and starts level 1 from the title screen.
bool start_focused_level(RunningGame& game) {
    game.point_at_window();
    give_focus(game.x.display(), game.window);
    if (!game.wait_text(20, 30, "Pexa presentiert")) return false;
    xdriver::key(game.x.display(), "Return");
    return game.wait_text(5, 1, " levelpunkte:");
}

struct Readings {
    bool level_ran = false;  // level 1 went on to the end with its status readable
    std::string stopped;     // otherwise, where the game was given up
    int focused = 0, away = 0, back = 0, pressed_again = 0;
};

// Lets go of the left button however a game ends, so that the next one starts without it.
struct ButtonReleaser {
    Display* d;
    ~ButtonReleaser() { xdriver::button(d, 1, false); }
};

// One game: the line falls down column 400 and is lost at step 601, long after the scenario is through.
Readings play(xdriver::XServer& x, Window other) {
    Readings r;
    RunningGame game(x);
    Display* d = x.display();
    const ButtonReleaser releaser{d};
    bot::Player player(x, [&] { return game.placement(); });
    r.stopped = "at the start of the level";
    if (!game.wait_size(800, 600) || !start_focused_level(game)) return r;
    const Surface before = player.look();

    // The game's steps are counted by its thread's sleeps, one a step: a cheap look at /proc, so
    // a wait ends within a step or two of its count. The line leaves the field at step 601, and
    // waits that each overran by the few steps a look at the screen takes on a busy machine
    // would use those up. A reading is taken from the screen once its status line shows three
    // more steps taken, and so everything laid before them; false when the level has ended.
    auto steps = [&](int count) { return wait_game_sleeps(*game.process, count); };
    auto shown = [&] { return player.wait_steps(1, 3); };
    auto point = [&](int px, int py) {
        const Placement p = game.placement();
        xdriver::move_pointer(d, p.sx(px), p.sy(py));
    };
    // The pointer sweeps the row in four moves, with a reading or two between: each reading
    // that may draw joins the previous one.
    auto sweep = [&](int y) {
        for (int px = kLeft; px <= kRight; px += (kRight - kLeft) / 4) {
            point(px, y);
            if (!steps(2)) return false;
        }
        return true;
    };
    // SDL reports a change of focus 200 ms late; fifty steps take half a second at least.
    constexpr int kSettle = 50;
    // Before the button goes down, the game reads the pointer where the rail is to start, so that
    // the rail does not join the place it was read before.
    constexpr int kPointed = 5;

    // With the focus, the held button lays a rail.
    r.stopped = "with the focus";
    if (!steps(kSettle)) return r;
    point(kLeft, kRowFocused);
    if (!steps(kPointed)) return r;
    xdriver::button(d, 1, true);
    if (!sweep(kRowFocused) || !shown()) return r;
    r.focused = new_red(before, player.last(), kRowFocused);

    // Another window takes the focus. The pointer still lies over the game, and a press there
    // reaches it, but its readings fail.
    give_focus(d, other);
    r.stopped = "without the focus";
    if (!steps(kSettle)) return r;
    xdriver::button(d, 1, false);
    point(kLeft, kRowAway);
    if (!steps(kPointed)) return r;
    xdriver::button(d, 1, true);
    if (!sweep(kRowAway) || !shown()) return r;
    r.away = new_red(before, player.last(), kRowAway);

    // The focus comes back with that press still held: it counts as released.
    give_focus(d, game.window);
    r.stopped = "with the focus back";
    if (!steps(kSettle)) return r;
    point(kLeft, kRowBack);
    if (!steps(kPointed) || !sweep(kRowBack) || !shown()) return r;
    r.back = new_red(before, player.last(), kRowBack);

    // A new press lays rails again.
    r.stopped = "after a new press";
    xdriver::button(d, 1, false);
    point(kLeft, kRowPressedAgain);
    if (!steps(kPointed)) return r;
    xdriver::button(d, 1, true);
    if (!sweep(kRowPressedAgain)) return r;
    xdriver::button(d, 1, false);
    if (!shown()) return r;
    r.pressed_again = new_red(before, player.last(), kRowPressedAgain);
    r.level_ran = true;
    if (const auto points = bot::read_number(player.last(), 5, 14))
        std::cout << "about " << std::lround(std::log(double(*points) / 1e9) / std::log(0.99)) << " steps of 600\n";
    return r;
}

}  // namespace

TEST(FocusEndToEnd, WithoutTheFocusNoRailIsLaidAndAButtonHeldAcrossItsReturnIsReleased) {
    // A display larger than the window, and no window manager: the game gets a window of 800 x
    // 600 and our own window fits beside it.
    xdriver::XServer x(1024, 768, false);
    const Window other = other_window(x.display(), 900, 650);
    const Readings seen = play(x, other);
    ASSERT_TRUE(seen.level_ran) << "level 1 ended or hid its points " << seen.stopped;
    constexpr int kWholeRail = kRight - kLeft + 1;
    EXPECT_EQ(seen.focused, kWholeRail) << "with the focus, a held button lays a rail";
    EXPECT_EQ(seen.away, 0) << "without the focus, nothing is laid";
    EXPECT_EQ(seen.back, 0) << "a button held since before the focus came back is released";
    EXPECT_EQ(seen.pressed_again, kWholeRail) << "a new press lays rails again";
}

namespace {

// Whether two pictures of the display agree everywhere.
bool same(const Surface& a, const Surface& b) { return a.shot.rgb == b.shot.rgb; }

enum class FullScreenRun { did_not_start, stalled, froze_and_came_back, kept_copying, lost_the_trail };

// One game: the line falls down column 400 (nothing of level 1 lies beside it) while another
// window has the focus.
FullScreenRun play_full_screen(xdriver::XServer& x, Window other) {
    RunningGame game(x);
    Display* d = x.display();
    bot::Player player(x, [&] { return game.placement(); });
    if (!game.wait_size(x.width(), x.height()) || !start_focused_level(game) || !player.wait_steps(1, 20))
        return FullScreenRun::did_not_start;

    give_focus(d, other);
    // The screen shows nothing of the game now, so its steps are counted by its thread's sleeps,
    // one a step. SDL tells of the lost focus 200 ms late, and a hundred steps take a second at
    // least: by then the picture stands still, and two looks thirty steps apart agree.
    if (!wait_game_sleeps(*game.process, 100)) return FullScreenRun::stalled;
    const Surface before = player.look();
    if (!wait_game_sleeps(*game.process, 30)) return FullScreenRun::stalled;
    const Surface frozen = player.look();
    // Still copying, the picture would stand still only at the end of the level.
    if (!same(before, frozen) || player.level_over(frozen, 1)) return FullScreenRun::kept_copying;
    const int frozen_head = bot::head_row(frozen);

    // Back with the focus, the whole surface shows again: the trail drawn meanwhile is there too,
    // unbroken down column 400 from the top.
    give_focus(d, game.window);
    if (player.wait_for([&](const Surface& s) { return bot::head_row(s) >= frozen_head + 60; }, kPatience))
        return FullScreenRun::froze_and_came_back;
    return FullScreenRun::lost_the_trail;
}

}  // namespace

TEST(FocusEndToEnd, FullScreenWithoutTheFocusStopsCopyingAndShowsEverythingWhenItReturns) {
    // Scale 2, so that every surface pixel shows in its true colour, with a border of 50 pixels
    // on either side where our own window sits.
    xdriver::XServer x(1700, 1200, true);
    const Window other = other_window(x.display(), 0, 0);
    const FullScreenRun run = play_full_screen(x, other);
    ASSERT_NE(run, FullScreenRun::did_not_start) << "full screen, the title or the level's first steps did not show";
    ASSERT_NE(run, FullScreenRun::stalled) << "the game thread stopped taking steps without the focus";
    EXPECT_NE(run, FullScreenRun::kept_copying) << "the picture went on changing without the focus";
    EXPECT_NE(run, FullScreenRun::lost_the_trail) << "what was drawn without the focus did not show when it returned";
}
