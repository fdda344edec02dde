// soak.cpp -- a long run of the real game under Xvfb, played through real X input: the bot wins
// twenty levels in a row, one level is lost and the game restarted, Escape ends a game, and then
// the title screen takes random keys for ten minutes. The game's memory is sampled all along, so
// a leak in the level loop or the title loop shows as growth.
//
// usage: soak [TITLE_SECONDS [LEVEL_BUDGET_SECONDS]]    (defaults: 600 and 900)
// Exit code 0 when every goal was met, 1 otherwise; the report says which.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../tests/files.h"
#include "bot.h"
#include "screen_reader.h"
#include "xdriver.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kGoal = 20;              // levels to win in a row
constexpr auto kPatience = 20s;        // for anything the game shows at once
constexpr auto kLevelPatience = 120s;  // a level that lasts longer has gone wrong
constexpr long kGrowthToleranceKib = 1024;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// ---- Memory.

struct Memory {
    long rss_kib = 0, hwm_kib = 0;  // VmRSS and VmHWM; 0 when the process is gone
};

Memory memory_of(pid_t pid) {
    Memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) m.rss_kib = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) m.hwm_kib = std::atol(line.c_str() + 6);
    }
    return m;
}

std::string mib(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MiB", kib / 1024.0);
    return text;
}

// Samples the watched process every two seconds on its own thread and keeps the highest values.
class MemoryWatch {
public:
    MemoryWatch() : thread_([this] { run(); }) {}
    ~MemoryWatch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void watch(pid_t pid) {
        std::lock_guard lock(mutex_);
        pid_ = pid;
        take_locked();
    }
    // Samples now, for the named moments of the report.
    Memory now() {
        std::lock_guard lock(mutex_);
        return take_locked();
    }
    long peak_hwm_kib() {
        std::lock_guard lock(mutex_);
        return peak_hwm_;
    }
    long peak_rss_kib() {
        std::lock_guard lock(mutex_);
        return peak_rss_;
    }
    int samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    Memory take_locked() {
        if (pid_ <= 0) return {};
        const Memory m = memory_of(pid_);
        if (m.rss_kib > 0) ++samples_;
        peak_rss_ = std::max(peak_rss_, m.rss_kib);
        peak_hwm_ = std::max(peak_hwm_, m.hwm_kib);
        return m;
    }
    void run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            take_locked();
            wake_.wait_for(lock, 2s, [this] { return stop_; });  // the sampling period itself
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    pid_t pid_ = 0;
    bool stop_ = false;
    long peak_rss_ = 0, peak_hwm_ = 0;
    int samples_ = 0;
    std::thread thread_;  // last: starts once the rest is ready
};

// ---- The report.

struct Report {
    int levels_won = 0, longest_run = 0, rails = 0;
    std::vector<std::string> failures;  // levels lost while playing for the run
    std::string lost_on_purpose;
    std::optional<long long> final_score;
    bool high_score_announced = false;
    std::string high_score_file;
    Memory after_first_level, end_of_levels, title_start, title_end;
    int exit_code_game = -999, exit_code_title = -999;
    long title_keys = 0, title_switches = 0;
    int title_level = 0;  // as + and - should have left it
    bool title_level_shown = false;
    double title_seconds = 0;
    std::vector<std::string> errors;

    bool goal_met() const { return longest_run >= kGoal; }
    bool grew(const Memory& from, const Memory& to) const {
        return from.rss_kib > 0 && to.rss_kib > 0 && to.rss_kib - from.rss_kib > kGrowthToleranceKib;
    }
};

std::string hex_escaped(const std::string& bytes) {
    std::string out;
    char cell[8];
    for (unsigned char b : bytes) {
        std::snprintf(cell, sizeof cell, "\\x%02x", b);
        out += cell;
    }
    return out;
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b == '\r') out += "\\r";
        else if (b == '\n') out += "\\n";
        else if (b >= 32 && b < 127) out += static_cast<char>(b);
        else out += '?';
    }
    return out;
}

// ---- The game.

// The game's window, which the soak expects one to one at the screen's top-left corner.
Window game_window(xdriver::XServer& x) {
    const Window w = xdriver::wait_window(x.display(), "morvaltrek", kPatience);
    if (!w) throw std::runtime_error("the game's window did not appear");
    const xdriver::Rect r = xdriver::window_rect(x.display(), w);
    if (r.x != 0 || r.y != 0 || r.w != 800 || r.h != 600)
        throw std::runtime_error("the game's window is not 800 x 600 at the corner");
    // Keyboard focus follows the pointer when no window manager runs.
    xdriver::move_pointer(x.display(), 790, 590);
    return w;
}

bool title_shows(xdriver::XServer& x, int row, int column, const std::string& text) {
    const Shot shot{x.screenshot(), x.width(), x.height()};
    return read_text(shot, Placement{}, row, column, int(text.size())) == text;
}

// The level chosen on the title screen; the cell after the number holds noise, never a digit.
bool title_level_is(xdriver::XServer& x, int level) {
    const std::string expected = "Level : " + std::to_string(level);
    const Shot shot{x.screenshot(), x.width(), x.height()};
    const std::string text = read_text(shot, Placement{}, 35, 48, int(expected.size()) + 1);
    return text.compare(0, expected.size(), expected) == 0 && !std::isdigit(static_cast<unsigned char>(text.back()));
}

bool level_started(const bot::Surface& s, int level) {
    return bot::shows(s, 6, 1, " level: " + std::to_string(level)) && !bot::shows(s, 7, 1, "LOSER") &&
           !bot::shows(s, 8, 1, "Mit ESC") && !bot::shows(s, 9, 1, "Mit ESC");
}

// Wins levels until kGoal in a row, restarting after a lost one, then loses one, restarts, and ends
// the game with Escape in the new level 1.
void play_levels(xdriver::XServer& x, const std::string& folder, MemoryWatch& memory, Report& report,
                 std::chrono::seconds budget) {
    xdriver::Process game(MORVALTREK_BIN, folder, x.display_name());
    memory.watch(game.pid());
    game_window(x);
    bot::Player player(x, [] { return Placement{}; });
    if (!xdriver::wait_until([&] { return title_shows(x, 35, 48, "Level : 1"); }, kPatience))
        throw std::runtime_error("no title screen");
    player.key("Return");

    const auto start = Clock::now();
    int level = 1, run = 0, played = 0;
    std::optional<long long> score;  // as the header of the current level shows it
    bool started = false;            // the current level has been seen to start
    auto start_level = [&] {
        if (!player.wait_for([&](const bot::Surface& s) { return level_started(s, level); }, kPatience))
            throw std::runtime_error("level " + std::to_string(level) + " did not start");
        score = bot::read_number(player.last(), 3, 15);
        started = true;
    };
    auto next_level = [&] {
        ++level;
        started = false;
    };
    // After LOSER: the high-score message when the score beat the stored one, the prompt, and a
    // key for a new game. True when the message was shown.
    auto restart = [&] {
        const int row = player.restart_prompt_row();
        if (row == 0) throw std::runtime_error("no restart prompt after LOSER");
        player.key("space");
        level = 1;
        started = false;
        return row == 9;
    };

    while (run < kGoal) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget - (Clock::now() - start));
        if (left <= 0ms) {
            report.errors.push_back("the level budget ran out before " + std::to_string(kGoal) + " levels in a row");
            break;
        }
        start_level();
        std::cout << "level " << level << " (" << run << " in a row)\n" << std::flush;
        bool timed_out = false;
        const bool won = player.play_level(level, std::min<std::chrono::milliseconds>(left, kLevelPatience), timed_out);
        if (++played == 1) report.after_first_level = memory.now();
        if (!game.running()) throw std::runtime_error("the game died at level " + std::to_string(level));
        if (timed_out) {
            if (left > kLevelPatience) report.errors.push_back("level " + std::to_string(level) + " went on for 120 s");
            break;
        }
        if (won) {
            ++report.levels_won;
            report.longest_run = std::max(report.longest_run, ++run);
            next_level();
        } else {
            std::cout << "  LOST level " << level << " after " << run << " in a row\n";
            report.failures.push_back("level " + std::to_string(level) + " lost after " + std::to_string(run) +
                                      " in a row");
            run = 0;
            restart();
        }
    }

    report.rails = player.rails_drawn();

    // One level lost on purpose: no rails, the line goes where the level sends it.
    for (;;) {
        if (!started) start_level();
        if (!player.wait_for([&](const bot::Surface& s) { return player.level_over(s, level); }, kLevelPatience))
            throw std::runtime_error("level " + std::to_string(level) + " neither won nor lost, left alone");
        if (bot::shows(player.last(), 7, 1, "LOSER")) break;
        std::cout << "  level " << level << " won by chance, left alone\n";
        next_level();
    }
    report.lost_on_purpose = "level " + std::to_string(level);
    report.final_score = score;
    std::cout << "level " << level << " lost on purpose\n";
    report.high_score_announced = restart();
    report.high_score_file = read_file(folder + "/highscore");
    const std::string& saved = report.high_score_file;
    const bool well_formed = saved.size() >= 3 && saved.compare(saved.size() - 2, 2, "\r\n") == 0 &&
                             saved.find_first_not_of("0123456789") == saved.size() - 2;
    if (!well_formed) report.errors.push_back("the high-score file is not a number and CR LF");
    else if (report.high_score_announced && score && std::stoll(saved) != *score)
        report.errors.push_back("the high-score file does not hold the score of the lost level");

    // Escape during the new level 1: the closing message, and one more key ends the program.
    start_level();
    player.key("Escape");
    if (!player.wait_for([](const bot::Surface& s) {
            return bot::shows(s, 7, 1, " Das Programm wird jetzt mit einer belibigen Taste beendet. . .");
        }))
        throw std::runtime_error("no closing message after Escape");
    report.end_of_levels = memory.now();
    player.key("space");
    if (!game.wait_exit(kPatience, report.exit_code_game)) throw std::runtime_error("the game did not end");
    memory.watch(0);
}

// Random keys on the title screen, a few a second, with Alt+Return now and then; + and - move the
// level, which the screen must show at the end. Then Escape.
void rattle_title(xdriver::XServer& x, const std::string& folder, MemoryWatch& memory, Report& report,
                  std::chrono::seconds duration) {
    xdriver::Process game(MORVALTREK_BIN, folder, x.display_name());
    memory.watch(game.pid());
    game_window(x);
    if (!xdriver::wait_until([&] { return title_shows(x, 20, 30, "Pexa presentiert"); }, kPatience))
        throw std::runtime_error("no title screen");

    std::vector<std::string> keys{"plus", "minus", "Up", "Down", "Left", "Right", "F1", "Tab", "BackSpace", "space"};
    for (char c = 'a'; c <= 'z'; ++c) keys.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) keys.emplace_back(1, c);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::cout << "title: random keys for " << duration.count() << " s (seed " << seed << ")\n" << std::flush;

    const int switches = 5;
    const auto start = Clock::now();
    int level = 1, switched = 0;
    bool baseline_taken = false;
    while (Clock::now() - start < duration) {
        if (!game.running()) throw std::runtime_error("the game died on the title screen");
        // The baseline once the noise has swept the screen a few times.
        if (!baseline_taken && Clock::now() - start >= std::min<std::chrono::seconds>(10s, duration / 2)) {
            report.title_start = memory.now();
            baseline_taken = true;
        }
        if (switched < switches && Clock::now() - start >= duration * (switched + 1) / (switches + 1)) {
            xdriver::key_combo(x.display(), {"Alt_L", "Return"});
            ++switched;
            ++report.title_switches;
            // Without a window manager full screen can't be had, so the window comes back as it was.
            if (!xdriver::wait_until(
                    [&] {
                        const Window w = xdriver::find_window(x.display(), "morvaltrek");
                        if (!w) return false;
                        const xdriver::Rect r = xdriver::window_rect(x.display(), w);
                        return r.x == 0 && r.y == 0 && r.w == 800 && r.h == 600 &&
                               title_shows(x, 20, 30, "Pexa presentiert");
                    },
                    kPatience))
                throw std::runtime_error("the title did not come back after Alt+Return");
            xdriver::move_pointer(x.display(), 790, 590);
            continue;
        }
        const std::string& name = keys[random() % keys.size()];
        xdriver::key(x.display(), name);
        ++report.title_keys;
        if (name == "plus") level = std::min(level + 1, 100);
        if (name == "minus") level = std::max(level - 1, 1);
        // A few keys a second: the pace of the input, not a wait for the game.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 250));
    }
    report.title_seconds = seconds_since(start);

    report.title_level = level;
    report.title_level_shown = xdriver::wait_until(
        [&] { return title_level_is(x, level) && title_shows(x, 20, 30, "Pexa presentiert"); }, kPatience);
    if (!report.title_level_shown)
        report.errors.push_back("the title does not show \"Level : " + std::to_string(level) + "\" after the keys");
    report.title_end = memory.now();
    xdriver::key(x.display(), "Escape");
    if (!game.wait_exit(kPatience, report.exit_code_title)) throw std::runtime_error("Escape did not end the title");
    memory.watch(0);
}

void print_report(const Report& r, MemoryWatch& memory, double seconds) {
    std::cout << "\n== soak report ==\n";
    std::cout << "levels won: " << r.levels_won << ", longest run in a row: " << r.longest_run << " (goal " << kGoal
              << (r.goal_met() ? ": met" : ": NOT met") << ")\n";
    std::cout << "rails laid: " << r.rails << "; levels lost while playing: " << r.failures.size() << "\n";
    for (const std::string& f : r.failures) std::cout << "  " << f << "\n";
    if (!r.lost_on_purpose.empty()) std::cout << "lost on purpose: " << r.lost_on_purpose << "\n";
    std::cout << "final score: " << (r.final_score ? std::to_string(*r.final_score) : "hidden by the level's drawing")
              << (r.high_score_announced ? " (\"Highscore geknackt ;)\" shown)" : "") << "\n";
    std::cout << "high-score file: \"" << printable(r.high_score_file) << "\" = " << hex_escaped(r.high_score_file)
              << "\n";
    std::cout << "memory: peak VmHWM " << mib(memory.peak_hwm_kib()) << ", peak VmRSS sampled "
              << mib(memory.peak_rss_kib()) << " (" << memory.samples() << " samples)\n";
    std::cout << "  levels: VmRSS after the first level " << mib(r.after_first_level.rss_kib) << ", at the end "
              << mib(r.end_of_levels.rss_kib) << (r.grew(r.after_first_level, r.end_of_levels) ? "  GROWTH" : "  ok")
              << "\n";
    std::cout << "  title: VmRSS after the first sweeps " << mib(r.title_start.rss_kib) << ", at the end "
              << mib(r.title_end.rss_kib) << (r.grew(r.title_start, r.title_end) ? "  GROWTH" : "  ok") << "\n";
    std::cout << "title phase: " << static_cast<long>(r.title_seconds) << " s, " << r.title_keys << " keys, "
              << r.title_switches << " Alt+Return; \"Level : " << r.title_level << "\" as keyed"
              << (r.title_level_shown ? " shown at the end" : " NOT shown at the end") << "\n";
    std::cout << "exit codes: after the game " << r.exit_code_game << ", after the title " << r.exit_code_title << "\n";
    std::cout << "duration: " << static_cast<long>(seconds) << " s\n";
    std::cout << "errors: " << (r.errors.empty() ? "none" : "") << "\n";
    for (const std::string& e : r.errors) std::cout << "  " << e << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    long title_seconds = 600, level_budget = 900;
    if (argc > 1) title_seconds = std::atol(argv[1]);
    if (argc > 2) level_budget = std::atol(argv[2]);
    if (argc > 3 || title_seconds <= 0 || level_budget <= 0) {
        std::cerr << "usage: soak [TITLE_SECONDS [LEVEL_BUDGET_SECONDS]]\n";
        return 2;
    }

    const auto start = Clock::now();
    Report report;
    std::string folder = (std::filesystem::temp_directory_path() / "morvaltrek-soak-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::cerr << "mkdtemp failed\n";
        return 1;
    }
    {
        MemoryWatch memory;
        try {
            xdriver::XServer x(800, 600, false);
            try {
                play_levels(x, folder, memory, report, std::chrono::seconds(level_budget));
            } catch (const std::exception& e) {
                report.errors.push_back(std::string("levels: ") + e.what());
            }
            memory.watch(0);
            rattle_title(x, folder, memory, report, std::chrono::seconds(title_seconds));
        } catch (const std::exception& e) {
            report.errors.push_back(std::string("title: ") + e.what());
        }
        memory.watch(0);
        print_report(report, memory, seconds_since(start));
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    const bool ok = report.goal_met() && report.errors.empty() && report.exit_code_game == 0 &&
                    report.exit_code_title == 0 && !report.grew(report.after_first_level, report.end_of_levels) &&
                    !report.grew(report.title_start, report.title_end);
    return ok ? 0 : 1;
}
