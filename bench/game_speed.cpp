// game_speed.cpp -- the real game under Xvfb, measured from outside the process.
//
// Steps a second: the head's row is read off the screen at the start and the end of a window of
// five seconds. CPU: user and system time from /proc, of the game (both its threads) and of the X
// server, over the same window. Then the same CPU measure with the game at rest at a prompt.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "screen_reader.h"
#include "xdriver.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

Shot shot(xdriver::XServer& x) { return {x.screenshot(), x.width(), x.height()}; }

// The lowest white pixel of column 400: the head of a line falling straight down.
int head_row(xdriver::XServer& x) {
    const Shot s = shot(x);
    for (int y = 599; y >= 0; --y)
        if (s.at(400, y) == 0xFFFFFF) return y;
    return -1;
}

}  // namespace

int main() {
    xdriver::XServer x(800, 600, false);
    char folder[] = "/tmp/morvaltrek-speed-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    xdriver::Process game(MORVALTREK_BIN, folder, x.display_name());
    const Window window = xdriver::wait_window(x.display(), "morvaltrek", 20s);
    if (!window) return 1;
    xdriver::move_pointer(x.display(), 790, 590);
    const Placement p{};
    xdriver::wait_until([&] { return read_text(shot(x), p, 20, 30, 4) == "Pexa"; }, 20s);
    xdriver::key(x.display(), "Return");
    xdriver::wait_until([&] { return read_text(shot(x), p, 2, 1, 10) == " Highscore"; }, 20s);
    xdriver::wait_until([&] { return head_row(x) >= 1; }, 20s);
    // The pointer rests over the window; no rail is drawn, so the line falls straight down.
    const int first_row = head_row(x);
    const auto start = Clock::now();
    const double game_cpu0 = cpu_seconds(game.pid()), x_cpu0 = cpu_seconds(x.server_pid());
    std::this_thread::sleep_until(start + 5s);  // a measuring window, not a wait for the game
    const int last_row = head_row(x);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double game_cpu = cpu_seconds(game.pid()) - game_cpu0, x_cpu = cpu_seconds(x.server_pid()) - x_cpu0;
    std::printf("running: %.1f steps/s over %.2f s (rows %d to %d)\n", (last_row - first_row) / seconds, seconds,
                first_row, last_row);
    std::printf("running: CPU %.1f %% of a core (game %.1f %%, X server %.1f %%)\n",
                100 * (game_cpu + x_cpu) / seconds, 100 * game_cpu / seconds, 100 * x_cpu / seconds);

    // At rest: the line falls off, and the game waits at its restart prompt.
    xdriver::wait_until([&] { return read_text(shot(x), p, 7, 1, 5) == "LOSER"; }, 30s);
    xdriver::wait_until([&] { return read_text(shot(x), p, 8, 1, 3) == "Mit"; }, 30s);
    const auto rest = Clock::now();
    const double rest_cpu0 = cpu_seconds(game.pid()), rest_x0 = cpu_seconds(x.server_pid());
    std::this_thread::sleep_until(rest + 5s);
    const double rest_seconds = std::chrono::duration<double>(Clock::now() - rest).count();
    std::printf("at rest: CPU %.2f %% of a core (game %.2f %%, X server %.2f %%)\n",
                100 * (cpu_seconds(game.pid()) - rest_cpu0 + cpu_seconds(x.server_pid()) - rest_x0) / rest_seconds,
                100 * (cpu_seconds(game.pid()) - rest_cpu0) / rest_seconds,
                100 * (cpu_seconds(x.server_pid()) - rest_x0) / rest_seconds);
    std::string cleanup = std::string("rm -rf ") + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
