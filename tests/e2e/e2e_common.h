// e2e_common.h -- starting the real game on a private X server and waiting on what it shows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../files.h"
#include "../game_texts.h"
#include "screen_reader.h"
#include "seeded_levels.h"
#include "xdriver.h"

using namespace std::chrono_literals;

constexpr auto kPatience = 60s;  // generous: a shared machine may be busy, and Wine slow to start

// The program under test: the one built beside these tests, unless MORVALTREK_PROGRAM names
// another build of it. The sanitizer builds use that: their instrumented game is driven by this
// plain driver, whose screen reading and rail planning would be too slow when instrumented.
inline std::string game_program() {
    const char* other = std::getenv("MORVALTREK_PROGRAM");
    return other && *other ? other : MORVALTREK_BIN;
}

// Whether the program under test is the Windows build under Wine (tests/windows/run_tests.sh).
inline bool under_wine() {
    const char* exe = std::getenv("MORVALTREK_EXE");
    return exe && *exe;
}

inline Shot take_shot(xdriver::XServer& x) { return {x.screenshot(), x.width(), x.height(), x.depth()}; }

// The environment that gives the game its seed (the test build reads MORVALTREK_SEED), and `more`.
using Environment = std::vector<std::pair<std::string, std::string>>;
inline Environment seed_environment(uint64_t seed = kTestSeed, Environment more = {}) {
    more.emplace_back("MORVALTREK_SEED", std::to_string(seed));
    return more;
}

// The real game, started in its own folder with the tests' seed, with its window up.
struct RunningGame {
    // A fresh working folder by default, so the high-score file of one test never meets another's.
    // `more` is added to the game's environment.
    RunningGame(xdriver::XServer& server, std::string dir = new_temp_folder(), uint64_t seed = kTestSeed,
                Environment more = {})
        : x(server),
          folder(std::move(dir)),
          process(std::make_unique<xdriver::Process>(game_program(), folder, x.display_name(),
                                                     std::vector<std::string>{},
                                                     seed_environment(seed, std::move(more)))) {
        window = xdriver::wait_window(x.display(), "morvaltrek", kPatience);
        if (!window) throw std::runtime_error("the game's window did not appear");
    }
    ~RunningGame() {
        process.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Where the picture lies: in a window one to one at its inner area; full screen, scaled.
    Placement placement() {
        const xdriver::Rect r = xdriver::window_rect(x.display(), window);
        const double scale = std::min(double(r.w) / 800, double(r.h) / 600);
        const int w = int(std::lround(800 * scale)), h = int(std::lround(600 * scale));
        return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, scale};
    }

    // Whether the text stands at the row and column now.
    bool shows(int row, int column, const std::string& text) {
        return read_text(take_shot(x), placement(), row, column, int(text.size())) == text;
    }

    // Waits until the text stands at the row and column.
    bool wait_text(int row, int column, const std::string& text, std::chrono::milliseconds timeout = kPatience) {
        return xdriver::wait_until([&] { return shows(row, column, text); }, timeout);
    }

    // Waits until the window's inner area has the size.
    bool wait_size(int width, int height) {
        return xdriver::wait_until(
            [&] {
                const xdriver::Rect r = xdriver::window_rect(x.display(), window);
                return r.w == width && r.h == height;
            },
            kPatience);
    }

    // Keyboard focus follows the pointer when no window manager runs.
    void point_at_window() {
        const Placement p = placement();
        xdriver::move_pointer(x.display(), p.sx(790), p.sy(590));
    }

    xdriver::XServer& x;
    std::string folder;
    std::unique_ptr<xdriver::Process> process;
    Window window = 0;
};

// The game run to its end through the shell with `keys` on standard input in place of a terminal,
// and what it wrote on standard error. `prepare` sets up the game's environment in shell and may
// use $1 on, the `arguments`. A sanitizer build of the game keeps its list of suppressed leaks to
// itself, so that standard error holds only what a player would see.
struct ShellRun {
    bool ended = false;  // within the tests' patience
    int code = -1;
    std::string errors;
};
inline ShellRun run_with_keys(const std::string& folder, const std::string& keys, const std::string& prepare,
                              const std::string& display = "", const std::vector<std::string>& arguments = {}) {
    write_file(folder + "/keys", keys);
    const std::string script = prepare +
                               "; export LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\""
                               "; exec \"$0\" < keys > /dev/null 2> errors";
    std::vector<std::string> shell_arguments = {"-c", script, game_program()};
    shell_arguments.insert(shell_arguments.end(), arguments.begin(), arguments.end());
    ShellRun run;
    {
        xdriver::Process game("/bin/sh", folder, display, shell_arguments, seed_environment());
        run.ended = game.wait_exit(kPatience, run.code);
    }
    run.errors = read_file(folder + "/errors");
    return run;
}

// Waits until the game thread (the program's main thread) has slept `count` more times: in a level
// once a step of the line, at a prompt once a look at the key queue, 50 ms apart. The game's own
// clock, for spans in which the screen shows nothing of it.
inline bool wait_game_sleeps(xdriver::Process& game, long long count) {
    const long long start = xdriver::main_thread_sleeps(game.pid());
    return start >= 0 &&
           xdriver::wait_until([&] { return xdriver::main_thread_sleeps(game.pid()) >= start + count; }, kPatience);
}

// Starts level 1 from the title screen and waits for its first step. The status line is the
// text to wait for: the level's disc and red lines may be drawn over the header.
inline void start_level(RunningGame& game) {
    game.point_at_window();
    ASSERT_TRUE(game.wait_text(20, 30, "Pexa presentiert"));
    xdriver::key(game.x.display(), "Return");
    ASSERT_TRUE(game.wait_text(5, 1, " levelpunkte:"));
}

// After an Escape in level 1 of the tests' seed, where nothing beats the stored score: the level
// is not won before the Escape is taken, so the closing message follows on row 7.
inline bool reach_goodbye_after_quit(RunningGame& game) { return game.wait_text(7, 1, kGoodbye); }

// An end signal ends the game with exit code 0, and its window goes.
inline void expect_signal_ends_game(RunningGame& game, int sig) {
    game.process->signal(sig);
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code)) << strsignal(sig);
    EXPECT_EQ(code, 0) << strsignal(sig);
    EXPECT_TRUE(
        xdriver::wait_until([&] { return xdriver::find_window(game.x.display(), "morvaltrek") == 0; }, kPatience));
}
