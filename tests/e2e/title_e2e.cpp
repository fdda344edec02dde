// title_e2e.cpp -- the real game's title screen under Xvfb, driven by real X input.
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "e2e_common.h"
#include "title_screen.h"

// After the tests' own headers: Xlib's macros would clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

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
    // No closing message and no key wait: the game ends with no other key. How soon is the
    // machine's matter (Wine, without a window manager, waits 2 s for one to confirm that the
    // window is gone), so the wait has the tests' patience, not a time limit.
    ASSERT_TRUE(game.process->wait_exit(kPatience, code)) << "Escape on the title did not end the game";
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

// A player who clicks the close box of the game's window finds the game going on, and its keys
// with it: no click into the picture is needed first. The game is played full screen first, its
// picture clicked as a player's mouse does (the title takes no clicks; under Wine, from that click
// on, Wine keeps the pointer to the full-screen window), then made a window with Alt+Enter. The
// close box is the window manager's own, found on the screen in the window's frame.
TEST(TitleEndToEnd, AClickOnTheWindowsCloseBoxLeavesTheGameItsKeys) {
    xdriver::XServer x(1600, 900, true);
    RunningGame game(x);
    ASSERT_TRUE(game.wait_size(1600, 900));
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    Display* d = x.display();
    game.point_at_window();
    xdriver::button(d, 1, true);
    xdriver::button(d, 1, false);
    // The window manager holds a click on a window until it has focused it, then lets it through:
    // the click must be the full-screen window's, before Alt+Enter.
    ASSERT_TRUE(xdriver::window_manager_caught_up(d, kPatience)) << "the window manager never let the click through";

    xdriver::key_combo(d, {"Alt_L", "Return"});
    ASSERT_TRUE(game.wait_size(800, 600));
    ASSERT_TRUE(game.wait_text(35, 48, "Level : 1"));
    // Wine kept Windows' window at 800 x 600 inside an X window made full screen now and then,
    // while the game showed its window with a frame before asking for full screen; shown full
    // screen at once, it has not since. Should Wine do it again, the X window stays at the
    // screen's size after Alt+Enter, without a frame: with no close box, nothing is left to test.
    std::optional<xdriver::Point> close_box;
    bool lost_by_wine = false;
    const bool found = xdriver::wait_until(
        [&] {
            close_box = xdriver::find_close_box(x, game.window);
            const xdriver::Rect r = xdriver::window_rect(d, game.window);
            lost_by_wine = !close_box && under_wine() && r.w == 1600 && r.h == 900;
            return close_box.has_value() || lost_by_wine;
        },
        kPatience);
    if (lost_by_wine) GTEST_SKIP() << "Wine kept Windows' window at 800 x 600 in a full-screen X window";
    ASSERT_TRUE(found) << "no close box on the window's frame";
    xdriver::move_pointer(d, close_box->x, close_box->y);
    xdriver::button(d, 1, true);
    xdriver::button(d, 1, false);
    // The click is over once nobody holds the pointer: the frame lets go with the button. A grab
    // left from full screen would have taken the click instead of the frame, and may keep it.
    ASSERT_TRUE(xdriver::wait_until([&] { return !xdriver::pointer_grabbed(d); }, kPatience))
        << "the pointer is still held after the click on the close box";

    xdriver::key(d, "plus");
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 2"));
    EXPECT_TRUE(game.process->running());
}

// A window manager that answers late, as on a busy machine: the game waits for the full screen it
// asked for, rather than taking the 800 x 600 window and being made full screen behind its back by
// the late grant (under Wine the game's own Alt+Enter then made it full screen, where a window was
// expected). The window manager is stopped from the game's request until 2 s later, twice the
// second the game once waited.
TEST(TitleEndToEnd, AFullScreenGrantedLateIsStillTheGamesFullScreen) {
    xdriver::XServer x(1600, 900, true);
    RunningGame game(x);
    Display* d = x.display();
    ASSERT_TRUE(game.wait_size(1600, 900));
    xdriver::key_combo(d, {"Alt_L", "Return"});
    ASSERT_TRUE(game.wait_size(800, 600));
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));

    xdriver::RootWatch requests(x);
    x.pause_window_manager(true);
    xdriver::key_combo(d, {"Alt_L", "Return"});
    const bool asked = requests.wait_for_added(game.window, "_NET_WM_STATE_FULLSCREEN", kPatience);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the window manager's delay, not a wait for the game
    x.pause_window_manager(false);
    ASSERT_TRUE(asked) << "the game never asked for full screen";
    ASSERT_TRUE(xdriver::window_manager_caught_up(d, kPatience));
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    EXPECT_EQ(xdriver::window_rect(d, game.window).w, 1600);
    EXPECT_EQ(game.placement().left, 200);

    // The game knows it is full screen: Alt+Enter makes it the window.
    xdriver::key_combo(d, {"Alt_L", "Return"});
    EXPECT_TRUE(game.wait_size(800, 600));
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 1"));
}

// A window manager that has gone may leave its name on the root: a window that is gone too, and
// the list of what it supported, full screen among it. Asking the window that is gone is an X
// error, which must not end the game; nothing grants full screen, so the window comes as without
// a window manager.
TEST(TitleEndToEnd, AWindowManagerGoneLeavesTheGameItsWindowOf800x600) {
    xdriver::XServer x(1024, 768, false);
    Display* d = x.display();
    const Window root = DefaultRootWindow(d);
    const Window gone = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&gone), 1);
    const Atom supported[] = {XInternAtom(d, "_NET_WM_STATE", False),
                              XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    XDestroyWindow(d, gone);
    XSync(d, False);

    RunningGame game(x);
    ASSERT_TRUE(game.wait_size(800, 600));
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

namespace {

// The window's 64 x 64 icon as the program builds it in, 0xAARRGGBB.
constexpr uint32_t kWindowIcon[] = {
#include "data/icons/window_icon.inc"
};

}  // namespace

// What a taskbar or a window switcher reads off the window: its title (the program file's name),
// its class (which the menu entry's StartupWMClass names, so the window is matched to its entry)
// and the program's icon, pixel for pixel.
TEST(TitleEndToEnd, TheWindowGivesTheDesktopItsTitleClassAndIcon) {
    xdriver::XServer x(800, 600, true);
    RunningGame game(x);
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    Display* d = x.display();

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(d, game.window, &name) && name);
    EXPECT_STREQ(name, "morvaltrek");
    XFree(name);

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, game.window, &hint));
    EXPECT_STREQ(hint.res_class, "morvaltrek");
    XFree(hint.res_name);
    XFree(hint.res_class);
    std::string desktop_entry = read_file(std::string(SOURCE_DIR) + "/data/invalid.morvaltrek.morvaltrek.desktop.in");
    EXPECT_NE(desktop_entry.find("\nStartupWMClass=morvaltrek\n"), std::string::npos);

    // _NET_WM_ICON: width, height, then the pixels, each in a long.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, game.window, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_TRUE(data) << "the window sets no icon";
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    ASSERT_EQ(count, 2 + 64 * 64);
    EXPECT_EQ(words[0], 64u);
    EXPECT_EQ(words[1], 64u);
    int differing = 0;
    for (size_t i = 0; i < 64 * 64; ++i) differing += (words[2 + i] & 0xFFFFFFFFu) != kWindowIcon[i];
    EXPECT_EQ(differing, 0);
    XFree(data);
}
