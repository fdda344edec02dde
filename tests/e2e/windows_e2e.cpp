// windows_e2e.cpp -- what the Windows program must show, tried on the real morvaltrek.exe under
// Wine on Xvfb (tests/windows/run_tests.sh names it in MORVALTREK_EXE), and where it applies on
// the Linux program too.
#include "e2e_common.h"
#include "terminal_game.h"

// The high-score file another game left (one line, CR LF) is read at the next start: the first
// level's header shows it, and an Escape leaves it as it was.
TEST(WindowsEndToEnd, TheStoredHighScoreIsShownOnTheNextStart) {
    xdriver::XServer x(800, 600, false);
    const std::string folder = new_temp_folder();
    write_file(folder + "/highscore", "4711\r\n");
    RunningGame game(x, folder);
    start_level(game);
    EXPECT_TRUE(game.wait_text(2, 1, " Highscore:   4711"));
    xdriver::key(x.display(), "Escape");
    ASSERT_TRUE(reach_goodbye_after_quit(game));
    xdriver::key(x.display(), "space");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(folder + "/highscore"), "4711\r\n");
}

// Started full screen, the window appears full screen at once: the window manager takes it in at
// the display's size, not as a framed 800 x 600 window made full screen a moment later. Under Wine
// the window manager's answers for that first window came after the full-screen request now and
// then, and Wine took the last of them as final: the game started in a window.
TEST(WindowsEndToEnd, StartedFullScreenTheWindowAppearsFullScreenAtOnce) {
    if (!under_wine()) GTEST_SKIP() << "the Windows program's test: Linux shows its window, then asks for full screen";
    xdriver::XServer x(1600, 900, true);
    xdriver::RootWatch watch(x);
    RunningGame game(x);
    EXPECT_EQ(watch.size_when_taken_in(game.window), std::make_pair(1600, 900));
    EXPECT_TRUE(game.wait_size(1600, 900));
}

// Where no window can open (here SDL is given a video driver that shows nothing), a double-clicked
// program has no terminal to carry on in: a message box says so, and its OK ends the game with
// exit code 0.
TEST(WindowsEndToEnd, WithoutAWindowAMessageBoxSaysSoAndTheGameEnds) {
    if (!under_wine()) GTEST_SKIP() << "the Windows program's test: Linux falls back to the terminal";
    xdriver::XServer x(800, 600, false);
    const std::string folder = new_temp_folder();
    xdriver::Process process(game_program(), folder, x.display_name(), {}, {{"SDL_VIDEODRIVER", "dummy"}});
    const Window box = xdriver::wait_window(x.display(), "morvaltrek", kPatience);
    ASSERT_NE(box, 0u) << "no message box";
    const xdriver::Rect r = xdriver::window_rect(x.display(), box);
    EXPECT_LT(r.w, 800) << "a message box, not the game's window";
    xdriver::move_pointer(x.display(), r.x + r.w / 2, r.y + r.h / 2);  // the focus follows the pointer
    xdriver::key(x.display(), "Return");
    int code = -1;
    ASSERT_TRUE(process.wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(names_in(folder), "");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Started from a console where no window can open, the game carries on in that console as on
// Linux in a terminal: its texts in the console's escape sequences, keys from the console's input
// (Wine's console sends the cursor keys and Escape as bare key codes), and at the end the console
// as it was. A line first says why.
TEST(WindowsEndToEnd, StartedFromAConsoleWithoutAWindowTheGameRunsInIt) {
    if (!under_wine()) GTEST_SKIP() << "the Windows program's test: the Linux terminal has tests of its own";
    const std::string folder = new_temp_folder();
    {
        TerminalGame game(folder, "", {{"MORVALTREK_CONSOLE", "1"}, {"SDL_VIDEODRIVER", "dummy"}});
        ASSERT_TRUE(game.wait_for("keine Anzeige zu öffnen, das Spiel läuft im Terminal"));
        play_level_2_and_quit(game);
    }
    std::filesystem::remove_all(folder);
}
