// faults_e2e.cpp -- the real program when things go wrong: kills during a save, files it may not
// write, end signals mid-game, no display at all, and a flood of keys.
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "e2e_common.h"
#include "terminal_game.h"

namespace {

// The closing message on its row; one more key ends the program with exit code 0.
void expect_goodbye(RunningGame& game, int row) {
    EXPECT_TRUE(game.wait_text(row, 1, kGoodbye));
    xdriver::key(game.x.display(), "space");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
}

// After an Escape in level 1, where nothing beats the stored score (see reach_goodbye_after_quit).
void expect_goodbye_after_quit(RunningGame& game) { expect_goodbye(game, 7); }

// What a save leaves when a player quits level 1 of the tests' seed at once: no level is won
// before the Escape, so the new score is 0.
bool is_new_score_line(const std::string& content) { return content == "0\r\n"; }

struct ScreenSaver {
    int timeout, interval, prefer_blanking, allow_exposures;
    bool operator==(const ScreenSaver&) const = default;
};

}  // namespace

// Xlib only here, after gtest, for the screen-saver setting.
#include <X11/Xlib.h>

namespace {

ScreenSaver screen_saver(Display* d) {
    ScreenSaver s{};
    XGetScreenSaver(d, &s.timeout, &s.interval, &s.prefer_blanking, &s.allow_exposures);
    return s;
}

}  // namespace

// A stored high score below zero is beaten by a game quit at once with 0 points: the quickest
// way to a save. The test build's game kills itself at a step of that save chosen from outside
// (MORVALTREK_KILL_AT_SAVE_STEP), just before the step's system call, one run per step that a save
// replacing the file goes through: up to the rename of the new file over the old one the old line
// stands, from then on the new one. A kill in the key wait behind the save leaves the new line too.
TEST(FaultsEndToEnd, AKillAtAnyStepOfASaveLeavesAWholeLine) {
    constexpr const char* kOld = "-5\r\n";
    constexpr const char* kNew = "0\r\n";  // no level is won before the Escape
    struct Case {
        const char* step;  // "": no kill in the save; the test kills the game at its message
        const char* left;
    } const cases[] = {
        {"walked", kOld},      {"locked", kOld},      {"anonymous_temp", kOld},
        {"keep_access", kOld}, {"write_temp", kOld},  {"sync_temp", kOld},
        {"rename", kOld},      {"sync_folder", kNew}, {"", kNew},
    };
    xdriver::XServer x(800, 600, false);
    for (const Case& c : cases) {
        const std::string where = *c.step ? std::string("killed before ") + c.step : "killed in the key wait";
        Environment kill_at;
        if (*c.step) kill_at.emplace_back("MORVALTREK_KILL_AT_SAVE_STEP", c.step);
        RunningGame game(x, new_temp_folder(), kTestSeed, kill_at);
        write_file(game.folder + "/highscore", kOld);
        start_level(game);
        xdriver::key(x.display(), "Escape");
        if (!*c.step) {
            EXPECT_TRUE(game.wait_text(7, 1, kNewHighScore)) << where;
            game.process->signal(SIGKILL);
        }
        int code = 0;
        ASSERT_TRUE(game.process->wait_exit(kPatience, code)) << where << ": the save never came to the step";
        EXPECT_EQ(code, -SIGKILL) << where;
        EXPECT_EQ(read_file(game.folder + "/highscore"), c.left) << where;
    }
}

TEST(FaultsEndToEnd, FilesThePlayerProtectedAreLeftAlone) {
    xdriver::XServer x(800, 600, false);
    {
        // A read-only high-score file: the message and the wait come all the same.
        RunningGame game(x);
        const std::string file = game.folder + "/highscore";
        write_file(file, "-5\r\n");
        chmod(file.c_str(), 0444);
        start_level(game);
        xdriver::key(x.display(), "Escape");
        EXPECT_TRUE(game.wait_text(7, 1, kNewHighScore));
        xdriver::key(x.display(), "space");
        expect_goodbye(game, 8);
        EXPECT_EQ(read_file(file), "-5\r\n");
        EXPECT_EQ(names_in(game.folder), "highscore");
    }
    {
        // A directory named "highscore" reads as 0 and is never touched.
        RunningGame game(x);
        std::filesystem::create_directory(game.folder + "/highscore");
        write_file(game.folder + "/highscore/mine", "keep");
        start_level(game);
        xdriver::key(x.display(), "Escape");
        expect_goodbye_after_quit(game);
        EXPECT_EQ(read_file(game.folder + "/highscore/mine"), "keep");
        EXPECT_EQ(names_in(game.folder + "/highscore"), "mine");
    }
}

TEST(FaultsEndToEnd, AFolderThatTakesNoNewFilesStillGetsTheNewScore) {
    // Root may create files anywhere, so the game runs as an ordinary user here.
    xdriver::XServer x(800, 600, false);
    const std::string folder = new_temp_folder();
    const std::string file = folder + "/highscore";
    write_file(file, "-5\r\n");
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    {
        xdriver::Process process("/usr/bin/setpriv", folder, x.display_name(),
                                 {"--reuid=65534", "--regid=65534", "--clear-groups", game_program()},
                                 seed_environment());
        const Window window = xdriver::wait_window(x.display(), "morvaltrek", kPatience);
        ASSERT_NE(window, 0u);
        xdriver::move_pointer(x.display(), 790, 590);
        const Placement p{};
        auto shows = [&](int row, int column, const std::string& text) {
            return xdriver::wait_until(
                [&] {
                    return read_text(Shot{x.screenshot(), 800, 600}, p, row, column, int(text.size())) == text;
                },
                kPatience);
        };
        ASSERT_TRUE(shows(20, 30, "Pexa"));
        xdriver::key(x.display(), "Return");
        ASSERT_TRUE(shows(5, 1, " levelpunkte:"));
        xdriver::key(x.display(), "Escape");
        EXPECT_TRUE(shows(7, 1, kNewHighScore));
        xdriver::key(x.display(), "space");
        EXPECT_TRUE(shows(8, 1, kGoodbye));
        xdriver::key(x.display(), "space");
        int code = -1;
        ASSERT_TRUE(process.wait_exit(kPatience, code));
        EXPECT_EQ(code, 0);
    }
    const std::string content = read_file(file);
    EXPECT_TRUE(is_new_score_line(content)) << testing::PrintToString(content);
    EXPECT_EQ(names_in(folder), "highscore");
    chmod(folder.c_str(), 0755);
    std::filesystem::remove_all(folder);
}

TEST(FaultsEndToEnd, EndSignalsDuringALevelGiveTheDisplayBack) {
    xdriver::XServer x(800, 600, false);
    XSetScreenSaver(x.display(), 300, 60, PreferBlanking, AllowExposures);
    const ScreenSaver before = screen_saver(x.display());
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        RunningGame game(x);
        start_level(game);
        expect_signal_ends_game(game, sig);
        EXPECT_EQ(screen_saver(x.display()), before) << strsignal(sig);
        EXPECT_EQ(names_in(game.folder), "") << "an end signal is no quit: nothing is saved";
    }
}

// The X server going away mid-level (the player's session ends) ends the game as Xlib ends any
// program then, with exit code 1 after its line on standard error; the game's own clean-up at that
// exit once aborted the program instead.
TEST(FaultsEndToEnd, WhenTheXServerGoesAwayTheGameEndsWithoutAborting) {
    if (under_wine()) GTEST_SKIP() << "Wine's own X driver ends the Windows program its own way";
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    start_level(game);
    x.shutdown();
    int code = 0;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code)) << "the game outlived its display";
    EXPECT_EQ(code, 1);
}

TEST(FaultsEndToEnd, AFloodOfKeysKeepsOnlyTheNewest) {
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    start_level(game);
    // A hundred keys in one burst, Escape last: it is among the newest fifteen, which are kept,
    // so the steps take them one by one and the last quits.
    for (int i = 0; i < 99; ++i) xdriver::key(x.display(), std::string(1, char('a' + i % 26)));
    xdriver::key(x.display(), "Escape");
    expect_goodbye_after_quit(game);
}

TEST(FaultsEndToEnd, WithoutADisplayTheGameRunsInTheTerminal) {
    const std::string folder = new_temp_folder();
    {
        TerminalGame game(folder);
        play_level_2_and_quit(game);
    }
    std::filesystem::remove_all(folder);
}

// Without a display the game says so in one line on standard error, and nothing else speaks there:
// no library probing for displays that can't be there (a Wayland library complains when the
// session has no runtime folder, as under su or ssh).
TEST(FaultsEndToEnd, WithoutADisplayStandardErrorHoldsOneLineSayingSo) {
    struct Case {
        const char* what;
        const char* display;  // "": none at all
    } const cases[] = {
        {"no DISPLAY", ""},
        {"a DISPLAY naming no X server", ":4711"},
    };
    for (const Case& c : cases) {
        const std::string folder = new_temp_folder();
        const ShellRun run = run_with_keys(
            folder, "+\x1b",
            std::string("unset XDG_RUNTIME_DIR WAYLAND_DISPLAY SDL_VIDEODRIVER") + (*c.display ? "" : " DISPLAY"),
            c.display);
        ASSERT_TRUE(run.ended) << c.what;
        EXPECT_EQ(run.code, 0) << c.what;
        EXPECT_EQ(run.errors, "morvaltrek: keine Anzeige zu öffnen, das Spiel läuft im Terminal\n") << c.what;
        std::filesystem::remove_all(folder);
    }
}

// An X display of 8-bit palette colours. SDL gives a window there no surface of its own, and
// neither OpenGL nor SDL's software renderer can draw into one: the window would stay black for
// the whole game. The terminal shows it instead.
TEST(FaultsEndToEnd, OnADisplayNoWindowCanShowTheGameRunsInTheTerminal) {
    xdriver::XServer x(800, 600, false, 8);
    const std::string folder = new_temp_folder();
    {
        TerminalGame game(folder, x.display_name());
        ASSERT_TRUE(game.wait_for("Pexa presentiert")) << "the terminal shows nothing";
        EXPECT_EQ(xdriver::find_window(x.display(), "morvaltrek"), 0ul) << "a window stays open";
        game.type("\x1b");
        int code = -1;
        ASSERT_TRUE(game.wait_exit(code));
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(game.terminal_restored());
    }
    std::filesystem::remove_all(folder);
}

namespace {

// How many read calls the process has made so far, from /proc/<pid>/io; -1 when it can't be read.
long long read_calls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string field; io >> field;) {
        long long value = -1;
        io >> value;
        if (field == "syscr:") return value;
    }
    return -1;
}

// The frames the game has written to the terminal so far: each starts by putting the cursor home.
int frames_in(const std::string& output) {
    int frames = 0;
    for (size_t at = output.find("\x1b[H"); at != std::string::npos; at = output.find("\x1b[H", at + 1)) ++frames;
    return frames;
}

}  // namespace

TEST(FaultsEndToEnd, WithoutADisplayAndWithInputClosedTheGameStopsReading) {
    // The title screen in the terminal with standard input closed from the start (/dev/null). A
    // game that kept reading an ended input would spin on it; one that stops makes no more read
    // calls at all, while the title goes on. The title's texts change colour with every sweep, so
    // the terminal gets a new frame every 0.8 s: those frames are the game's own clock. The thread
    // that draws them read the end of the input right after the first one, so from the second on
    // the start-up is over, and across three sweeps more not one read call may come.
    const std::string folder = new_temp_folder();
    xdriver::Process game("/bin/sh", folder, "", {"-c", "exec \"$0\" < /dev/null > screen", game_program()},
                          seed_environment());
    const std::string screen = folder + "/screen";
    ASSERT_TRUE(xdriver::wait_until([&] { return frames_in(read_file(screen)) >= 2; }, kPatience))
        << "the title shows no second frame";
    const long long before = read_calls(game.pid());
    const int frames = frames_in(read_file(screen));
    ASSERT_GE(before, 0);
    ASSERT_TRUE(xdriver::wait_until([&] { return frames_in(read_file(screen)) >= frames + 3; }, kPatience))
        << "the title stopped sweeping";
    const long long after = read_calls(game.pid());
    EXPECT_EQ(after, before) << "read calls while the title swept three times";
    EXPECT_TRUE(game.running());
    game.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(game.wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
    std::filesystem::remove_all(folder);
}

// A game at rest, the closing message waiting for its key, must not keep the machine busy: the
// display has nothing to show, so its thread sleeps until an event or a change instead of making
// a hundred empty passes a second. Left are the game thread's looks at the key queue, a sleep of
// 50 ms each, and they are the measure: over forty of them (2 s when on time; a busy machine
// stretches every thread's sleeps alike) the other threads together sleep about ten times at rest,
// some thirty with ThreadSanitizer's own thread among them, where a display passing every 10 ms
// would sleep two hundred times alone. The span starts at the closing message, so it takes in the
// tenth of a second before the display rests. The key is still taken at once.
TEST(RestEndToEnd, AtTheClosingMessageTheGameHardlyWakes) {
    if (under_wine()) GTEST_SKIP() << "Wine's own threads wake the process too";
    xdriver::XServer x(800, 600, false);
    RunningGame game(x);
    start_level(game);
    xdriver::key(x.display(), "Escape");
    ASSERT_TRUE(reach_goodbye_after_quit(game));
    const pid_t pid = game.process->pid();
    const long long looks = xdriver::main_thread_sleeps(pid), others = xdriver::other_threads_sleeps(pid);
    ASSERT_TRUE(looks >= 0 && others >= 0);
    ASSERT_TRUE(wait_game_sleeps(*game.process, 40)) << "the game thread stopped looking at the key queue";
    const long long looked = xdriver::main_thread_sleeps(pid) - looks;
    const long long slept = xdriver::other_threads_sleeps(pid) - others;
    EXPECT_LT(slept, 2 * looked) << "the other threads slept " << slept << " times while the game looked " << looked
                                 << " times for its key";
    xdriver::key(x.display(), "space");
    int code = -1;
    ASSERT_TRUE(game.process->wait_exit(kPatience, code));
    EXPECT_EQ(code, 0);
}
