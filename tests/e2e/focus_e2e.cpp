// focus_e2e.cpp -- another window takes the keyboard focus in the middle of a level.
//
// While the game lacks the focus its mouse readings fail, so a left button held over it lays no
// rail; when the focus comes back the buttons count as released until they are pressed again. A
// player who clicks into another program and back must not find stray rails on the field.
#include <cmath>
#include <iostream>
#include <optional>

#include "bot.h"
#include "e2e_common.h"

// Xlib only here, after gtest: its macros clash with gtest's names.
#include <X11/Xlib.h>

namespace {

using bot::Surface;

// Rails are laid on rows far below the line's start, away from column 400 where it falls.
constexpr int kLeft = 60, kRight = 260;
constexpr int kRowFocused = 480, kRowAway = 500, kRowBack = 520, kRowPressedAgain = 540;

// Pixels of the row from kLeft to kRight that are red now and were not red before: a rail laid
// meanwhile. The level's own red line was there before and does not count.
int new_red(const Surface& before, const Surface& now, int y) {
    int n = 0;
    for (int x = kLeft; x <= kRight; ++x) n += now.is(x, y, bot::kRed) && !before.is(x, y, bot::kRed);
    return n;
}

// A small window of our own beside the game's, to hand the focus to.
Window other_window(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 900, 650, 60, 60, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    xdriver::wait_until([&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
    }, kPatience);
    return w;
}

void give_focus(Display* d, Window w) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}

struct Readings {
    bool level_ran = false;  // level 1 went on to the end with its status readable
    int focused = 0, away = 0, back = 0, pressed_again = 0;
};

// One attempt in a fresh game. The level is laid out at random: its red line may lead the line
// off the field before the scenario is through, or its disc may hide the status line that the
// steps are counted on. Then `level_ran` stays false and the attempt tells nothing.
Readings play(xdriver::XServer& x, Window other) {
    Readings r;
    RunningGame game(x);
    Display* d = x.display();
    bot::Player player(x, [&] { return game.placement(); });
    if (!game.wait_size(800, 600)) return r;
    game.point_at_window();
    if (!game.wait_text(20, 30, "Pexa presentiert")) return r;
    xdriver::key(d, "Return");
    if (!game.wait_text(5, 1, " levelpunkte:")) return r;
    give_focus(d, game.window);
    const Surface before = player.look();

    auto over = [&](const Surface& s) { return player.level_over(s, 1); };
    // Waits until the game has taken `steps` more steps, each at least 10 ms: the points of the
    // level shrink by a hundredth a step. False when the level ends or its points are hidden.
    auto steps = [&](int count) {
        std::optional<long long> start;
        player.wait_for([&](const Surface& s) { return (start = bot::read_number(s, 5, 14)) || over(s); }, 5s);
        if (!start || over(player.last())) return false;
        const double goal = double(*start) * std::pow(0.99, count);
        return player.wait_for([&](const Surface& s) {
            const auto now = bot::read_number(s, 5, 14);
            return over(s) || (now && double(*now) <= goal);
        }) && !over(player.last());
    };
    auto point = [&](int px, int py) {
        const Placement p = game.placement();
        xdriver::move_pointer(d, p.sx(px), p.sy(py));
    };
    // The pointer sweeps the row in short moves, as a hand would.
    auto sweep = [&](int y) {
        for (int px = kLeft; px <= kRight; px += 20) point(px, y);
    };
    // The game notices a change of focus a little late; a hundred steps are a second at least.
    constexpr int kSettle = 100;

    // With the focus, the held button lays a rail.
    if (!steps(kSettle)) return r;
    point(kLeft, kRowFocused);
    if (!steps(5)) return r;
    xdriver::button(d, 1, true);
    sweep(kRowFocused);
    player.wait_for([&](const Surface& s) { return over(s) || new_red(before, s, kRowFocused) > 150; }, 5s);
    if (!steps(5)) return r;
    r.focused = new_red(before, player.last(), kRowFocused);

    // Another window takes the focus. The pointer still lies over the game, and a press there
    // reaches it, but its readings fail.
    give_focus(d, other);
    if (!steps(kSettle)) return r;
    xdriver::button(d, 1, false);
    point(kLeft, kRowAway);
    xdriver::button(d, 1, true);
    sweep(kRowAway);
    if (!steps(20)) return r;
    r.away = new_red(before, player.last(), kRowAway);

    // The focus comes back with that press still held: it counts as released.
    give_focus(d, game.window);
    if (!steps(kSettle)) return r;
    point(kLeft, kRowBack);
    sweep(kRowBack);
    if (!steps(20)) return r;
    r.back = new_red(before, player.last(), kRowBack);

    // A new press lays rails again.
    xdriver::button(d, 1, false);
    point(kLeft, kRowPressedAgain);
    if (!steps(5)) return r;
    xdriver::button(d, 1, true);
    sweep(kRowPressedAgain);
    player.wait_for([&](const Surface& s) { return over(s) || new_red(before, s, kRowPressedAgain) > 150; }, 5s);
    xdriver::button(d, 1, false);
    if (!steps(5)) return r;
    r.pressed_again = new_red(before, player.last(), kRowPressedAgain);
    r.level_ran = true;
    return r;
}

}  // namespace

TEST(FocusEndToEnd, WithoutTheFocusNoRailIsLaidAndAButtonHeldAcrossItsReturnIsReleased) {
    // A display larger than the window, and no window manager: the game gets a window of 800 x
    // 600 and our own window fits beside it.
    xdriver::XServer x(1024, 768, false);
    const Window other = other_window(x.display());
    std::optional<Readings> seen;
    for (int attempt = 1; attempt <= 5 && !seen; ++attempt) {
        const Readings r = play(x, other);
        if (r.level_ran) seen = r;
        else std::cout << "attempt " << attempt << ": the level ended early or hid its points\n";
    }
    ASSERT_TRUE(seen) << "no level ran long enough in five attempts";
    // The line may have crossed a rail and painted a few of its pixels white.
    EXPECT_GT(seen->focused, 180) << "with the focus, a held button lays a rail";
    EXPECT_EQ(seen->away, 0) << "without the focus, nothing is laid";
    EXPECT_EQ(seen->back, 0) << "a button held since before the focus came back is released";
    EXPECT_GT(seen->pressed_again, 180) << "a new press lays rails again";
}
