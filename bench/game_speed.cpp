// game_speed.cpp -- the real game under Xvfb, measured from outside the process.
//
// Steps a second: the level points shown in the status line shrink by a known rule every step, so
// the number read off the screen at the start and the end of a five-second window tells how many
// steps were taken, wherever the line went. CPU: user and system time from /proc, of the game
// (both its threads) and of the X server, over the same window. Then the same CPU measure with the
// game at rest at a prompt. Beside it, a bare loop of 10 ms sleeps shows what this machine allows.
// Before all that, the title screen: its CPU, and the time a sweep of the noise takes, from the
// moments the texts change colour (once a sweep).
//
// Usage: game_speed [WIDTHxHEIGHT [wm]]: the display's size (800x600 unless given), and "wm" to
// run a window manager on it. The game opens full screen, so on a larger display its picture is
// scaled to fill the height, as a player on a laptop sees it.
//
// MORVALTREK_PROGRAM names another build to measure, as in the end-to-end tests: `make
// windows-speed` measures morvaltrek.exe under Wine that way, with MORVALTREK_SLEEP_LOOP naming
// the bare loop built with the same toolchain (bench/sleep_loop.cpp), run under Wine beside it.
// Wine's server then counts to the game's CPU.
#include <sys/prctl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <vector>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "game/steering.h"
#include "screen_reader.h"
#include "xdriver.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

Shot shot(xdriver::XServer& x) { return {x.screenshot(), x.width(), x.height()}; }

// The number of steps taken so far, from the level points in the status line; -1 when unreadable.
int steps_taken(xdriver::XServer& x, const Placement& p) {
    const std::string text = read_text(shot(x), p, 5, 1, 24);
    if (text.rfind(" levelpunkte: ", 0) != 0) return -1;
    const long shown = std::atol(text.c_str() + 14);
    int32_t points = 1000000000;
    for (int step = 1; step <= 1661; ++step)
        if ((points = game::decay(points)) == shown) return step;
    return -1;
}

// How many bare 10 ms sleeps (with the game's timer slack) fit into the window.
int bare_sleeps(Clock::time_point end) {
    prctl(PR_SET_TIMERSLACK, 1UL);
    int count = 0;
    for (; Clock::now() < end; ++count) std::this_thread::sleep_for(10ms);
    return count;
}

// The bare loop built for Windows, run under Wine in `folder` for five seconds: its sleeps.
int bare_sleeps_under_wine(const std::string& exe, const std::string& folder, const std::string& display) {
    xdriver::Process loop("/usr/lib/wine/wine64", folder, display, {exe, "5000"});
    int code = -1;
    if (!loop.wait_exit(30s, code) || code != 0) return -1;
    std::ifstream in(folder + "/sleeps.txt");
    int count = -1;
    in >> count;
    return count;
}

// Wine's server, which does part of a Windows program's work: its process, or -1.
pid_t wineserver() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "wineserver") return std::atoi(entry.path().filename().c_str());
    }
    return -1;
}

// CPU seconds of the game: its process, and Wine's server where there is one.
double game_cpu_seconds(pid_t game, pid_t server) {
    return xdriver::cpu_seconds(game) + (server > 0 ? xdriver::cpu_seconds(server) : 0.0);
}

// How often the threads of a process have gone to sleep so far (voluntary context switches): each
// is a wakeup later, and on a virtual machine the wakeups are much of what a light program costs.
long long sleeps_of(pid_t pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atoll(line.c_str() + 24);
    }
    return total;
}

// The colour of one screen pixel, read alone so that the reading costs the X server little.
unsigned long pixel_at(xdriver::XServer& x, int px, int py) {
    XImage* image = XGetImage(x.display(), DefaultRootWindow(x.display()), px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
}

// The title screen: the share of a core that the game and the X server use over five seconds,
// then the median time between two changes of the title colour, which is the time of one sweep.
void measure_title(xdriver::XServer& x, pid_t game, pid_t server, const Placement& p) {
    const auto start = Clock::now();
    const double game_cpu0 = game_cpu_seconds(game, server), x_cpu0 = xdriver::cpu_seconds(x.server_pid());
    std::this_thread::sleep_until(start + 5s);  // a measuring window, not a wait for the game
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double game_cpu = game_cpu_seconds(game, server) - game_cpu0,
                 x_cpu = xdriver::cpu_seconds(x.server_pid()) - x_cpu0;
    std::printf("title: CPU %.1f %% of a core (game %.1f %%, X server %.1f %%)\n", 100 * (game_cpu + x_cpu) / seconds,
                100 * game_cpu / seconds, 100 * x_cpu / seconds);

    // A set pixel of the "P" of "Pexa presentiert" (row 20, column 30) shows the title colour.
    const int px = p.sx(29 * 8 + 1), py = p.sy(19 * 8 + 1);
    std::vector<double> changes;
    unsigned long colour = pixel_at(x, px, py);
    const auto watch = Clock::now();
    while (changes.size() < 8 && Clock::now() - watch < 20s) {
        const unsigned long now = pixel_at(x, px, py);
        if (now != colour) {
            colour = now;
            changes.push_back(std::chrono::duration<double>(Clock::now() - watch).count());
        }
        std::this_thread::sleep_for(2ms);  // sampling, not waiting
    }
    std::vector<double> sweeps;
    for (size_t i = 1; i < changes.size(); ++i) sweeps.push_back(changes[i] - changes[i - 1]);
    if (sweeps.empty()) {
        std::printf("title: the colour did not change twice in 20 s\n");
        return;
    }
    std::sort(sweeps.begin(), sweeps.end());
    std::printf("title: a sweep takes %.3f s (median of %zu; %.3f to %.3f)\n", sweeps[sweeps.size() / 2], sweeps.size(),
                sweeps.front(), sweeps.back());
}

// Where the picture lies in the game's window: full screen, scaled to fit and centred.
Placement placement_of(xdriver::XServer& x, Window window) {
    const xdriver::Rect r = xdriver::window_rect(x.display(), window);
    const double scale = std::min(double(r.w) / 800, double(r.h) / 600);
    const int w = int(std::lround(800 * scale)), h = int(std::lround(600 * scale));
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, scale};
}

}  // namespace

int main(int argc, char** argv) {
    int width = 800, height = 600;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT [wm]]\n", argv[0]);
        return 2;
    }
    const bool window_manager = argc > 2 && std::string(argv[2]) == "wm";
    std::printf("display %dx%d, %s\n", width, height, window_manager ? "with a window manager" : "no window manager");
    xdriver::XServer x(width, height, window_manager);
    char folder[] = "/tmp/morvaltrek-speed-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const char* other = std::getenv("MORVALTREK_PROGRAM");
    const char* windows_loop = std::getenv("MORVALTREK_SLEEP_LOOP");
    xdriver::Process game(other && *other ? other : MORVALTREK_BIN, folder, x.display_name());
    const Window window = xdriver::wait_window(x.display(), "morvaltrek", 20s);
    if (!window) return 1;
    Placement p{};
    xdriver::wait_until(
        [&] {
            p = placement_of(x, window);
            return read_text(shot(x), p, 20, 30, 4) == "Pexa";
        },
        20s);
    xdriver::move_pointer(x.display(), p.sx(790), p.sy(590));
    const pid_t server = windows_loop && *windows_loop ? wineserver() : -1;
    measure_title(x, game.pid(), server, p);
    // A picture scaled by a fraction smooths the glyphs' edges, and the status line's digits can't
    // be read exactly: the steps are counted on a picture shown one to one only.
    if (p.scale != 1.0) {
        std::printf("running: not measured on a picture scaled by %.3f\n", p.scale);
        std::string cleanup = std::string("rm -rf ") + folder;
        return std::system(cleanup.c_str()) == 0 ? 0 : 1;
    }
    xdriver::key(x.display(), "Return");
    xdriver::wait_until([&] { return read_text(shot(x), p, 2, 1, 10) == " Highscore"; }, 20s);
    xdriver::wait_until([&] { return steps_taken(x, p) >= 1; }, 20s);
    const int first_step = steps_taken(x, p);
    const auto start = Clock::now();
    const double game_cpu0 = game_cpu_seconds(game.pid(), server), x_cpu0 = xdriver::cpu_seconds(x.server_pid());
    const long long game_sleeps0 = sleeps_of(game.pid()), x_sleeps0 = sleeps_of(x.server_pid());
    auto reference = windows_loop && *windows_loop
                         ? std::async(std::launch::async, bare_sleeps_under_wine, std::string(windows_loop),
                                      std::string(folder), x.display_name())
                         : std::async(std::launch::async, bare_sleeps, start + 5s);
    std::this_thread::sleep_until(start + 5s);  // a measuring window, not a wait for the game
    const int last_step = steps_taken(x, p);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int sleeps = reference.get();
    const double game_cpu = game_cpu_seconds(game.pid(), server) - game_cpu0,
                 x_cpu = xdriver::cpu_seconds(x.server_pid()) - x_cpu0;
    const double game_sleeps = double(sleeps_of(game.pid()) - game_sleeps0) / seconds,
                 x_sleeps = double(sleeps_of(x.server_pid()) - x_sleeps0) / seconds;
    if (first_step < 0 || last_step < 0) std::printf("running: the status line could not be read\n");
    std::printf("running: %.1f steps/s over %.2f s (steps %d to %d); a bare 10 ms sleep loop: %.1f/s\n",
                (last_step - first_step) / seconds, seconds, first_step, last_step, sleeps / 5.0);
    std::printf(
        "running: CPU %.1f %% of a core (game %.1f %%, X server %.1f %%); sleeps a second: game %.0f, X server %.0f\n",
        100 * (game_cpu + x_cpu) / seconds, 100 * game_cpu / seconds, 100 * x_cpu / seconds, game_sleeps, x_sleeps);

    // At rest: the line falls off, and the game waits at its restart prompt.
    xdriver::wait_until([&] { return read_text(shot(x), p, 7, 1, 5) == "LOSER"; }, 30s);
    xdriver::wait_until([&] { return read_text(shot(x), p, 8, 1, 3) == "Mit"; }, 30s);
    const auto rest = Clock::now();
    const double rest_cpu0 = game_cpu_seconds(game.pid(), server), rest_x0 = xdriver::cpu_seconds(x.server_pid());
    const long long rest_sleeps0 = sleeps_of(game.pid());
    std::this_thread::sleep_until(rest + 5s);
    const double rest_seconds = std::chrono::duration<double>(Clock::now() - rest).count();
    const double rest_game = game_cpu_seconds(game.pid(), server) - rest_cpu0,
                 rest_x = xdriver::cpu_seconds(x.server_pid()) - rest_x0;
    std::printf(
        "at rest: CPU %.2f %% of a core (game %.2f %%, X server %.2f %%); the game sleeps %.0f times a second\n",
        100 * (rest_game + rest_x) / rest_seconds, 100 * rest_game / rest_seconds, 100 * rest_x / rest_seconds,
        double(sleeps_of(game.pid()) - rest_sleeps0) / rest_seconds);
    std::string cleanup = std::string("rm -rf ") + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
