// keys_e2e.cpp -- the real game's keys under Xvfb: right Alt as a plain Alt, and as AltGr.
#include <cstdlib>

#include "e2e_common.h"

// Xlib and XTest only here, after gtest: the right Alt key is pressed by its key code, as the
// keyboard sends it, whatever the layout makes of it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// The right Alt key under evdev, the key code set of Xvfb and of every current X server.
constexpr KeyCode kRightAlt = 108;

// A key pressed while right Alt is held, both by key code.
void with_right_alt(Display* display, const std::string& keysym_name) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym_name.c_str()));
    XTestFakeKeyEvent(display, kRightAlt, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, kRightAlt, False, CurrentTime);
    XSync(display, False);
}

void set_layout(xdriver::XServer& x, const std::string& layout) {
    const std::string command = "setxkbmap -display " + x.display_name() + " " + layout;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

TEST(KeysEndToEnd, OnAUsLayoutRightAltIsAnAltAndItsKeysQueueNothing) {
    xdriver::XServer x(800, 600, false);
    set_layout(x, "us");
    RunningGame game(x);
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(35, 48, "Level : 1"));
    for (int i = 0; i < 2; ++i) xdriver::key(x.display(), "plus");
    ASSERT_TRUE(game.wait_text(35, 48, "Level : 3"));
    // Keys are taken in order, one a column. Had right Alt + "-" counted, the level would go
    // 3, 2, 3 and never show 4.
    with_right_alt(x.display(), "minus");
    xdriver::key(x.display(), "plus");
    EXPECT_TRUE(game.wait_text(35, 48, "Level : 4"));
}

TEST(KeysEndToEnd, OnAGermanLayoutAltGrTypesItsCharacters) {
    xdriver::XServer x(800, 600, false);
    set_layout(x, "de");
    RunningGame game(x);
    start_level(game);
    xdriver::key(x.display(), "Escape");
    ASSERT_TRUE(reach_goodbye_after_quit(game));
    // AltGr + Q is "@" on a German keyboard: a key like any other, which ends the last wait.
    with_right_alt(x.display(), "q");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code)) << "AltGr + Q queued no key";
    EXPECT_EQ(code, 0);
}

TEST(KeysEndToEnd, WithoutADisplayAnEscapeTypedLastBeforeTheInputEndsEndsTheGame) {
    // The game in the terminal, its input "+" and Escape and then the end of the input: the
    // Escape leaves the title screen although nothing follows it.
    const std::string folder = new_temp_folder();
    write_file(folder + "/keys", "+\x1b");
    {
        xdriver::Process game("/bin/sh", folder, "", {"-c", "exec \"$0\" < keys > /dev/null", game_program()},
                              seed_environment());
        int code = -1;
        ASSERT_TRUE(game.wait_exit(kPatience, code)) << "the game waits for ever";
        EXPECT_EQ(code, 0);
    }
    std::filesystem::remove_all(folder);
}
