// seeded_levels.cpp -- the levels a seed lays out, built on the headless screen (see seeded_levels.h).
#include "seeded_levels.h"

#include <algorithm>
#include <stdexcept>

#include "game/level.h"
#include "game/random.h"
#include "game/steering.h"
#include "screen/headless/display.h"
#include "screen/screen.h"

namespace {

SurfacePixels pixels_of(int colour) {
    SurfacePixels found;
    for (int y = 0; y < screen::kHeight; ++y)
        for (int x = 0; x < screen::kWidth; ++x)
            if (screen::get_pixel(float(x), float(y)) == colour) found.insert({x, y});
    return found;
}

struct Reading {
    int32_t x, y, buttons;
};

// The mouse readings that lay a rail, one a step from the first step on: the pointer on the first
// corner with the button up twice (so the rail's anchor is there when the button goes down), then
// held on each corner in turn, then let go.
std::vector<Reading> laying(const RailCorners& corners) {
    if (corners.empty()) return {};
    const auto [x0, y0] = corners.front();
    std::vector<Reading> readings{{x0, y0, 0}, {x0, y0, 0}};
    for (const auto& [x, y] : corners) readings.push_back({x, y, 1});
    const auto [xn, yn] = corners.back();
    readings.push_back({xn, yn, 0});
    return readings;
}

}  // namespace

std::vector<SeededLevel> seeded_levels(uint64_t seed, const std::vector<int32_t>& levels,
                                       const std::vector<RailCorners>& rails) {
    screen::headless::open();
    game::set_random_source(nullptr);
    game::seed_random_with(seed);
    game::seed_levels();
    std::vector<SeededLevel> built;
    for (size_t i = 0; i < levels.size(); ++i) {
        game::GameState s;
        s.level = levels[i];
        game::build_level(s);
        SeededLevel l;
        l.level = levels[i];
        l.target_x = s.target_x, l.target_y = s.target_y;
        l.yellow = pixels_of(screen::COLOR_YELLOW);
        l.red = pixels_of(screen::COLOR_RED);
        const std::vector<Reading> readings = laying(i < rails.size() ? rails[i] : RailCorners{});
        if (!readings.empty()) screen::headless::set_mouse(readings[0].x, readings[0].y, readings[0].buttons);
        screen::headless::on_sleep([&](int) {
            l.heads.push_back({s.head_x, s.head_y});
            if (l.heads.size() < readings.size()) {
                const Reading& next = readings[l.heads.size()];
                screen::headless::set_mouse(next.x, next.y, next.buttons);
            }
            if (l.heads.size() > 100000) throw std::runtime_error("the line never ends");
        });
        l.outcome = game::run_steering_loop(s);
        l.steps = static_cast<int>(l.heads.size());
        l.points = s.levelpunkte;
        screen::headless::on_sleep(nullptr);
        built.push_back(std::move(l));
    }
    screen::close_screen();
    return built;
}

std::optional<WinningRail> winning_rail(uint64_t seed) {
    // Level 1's line falls down column 400 and leaves the field below row 600. The rail starts no
    // higher than row 300, three seconds of falling at least, so that laying it never races the line.
    constexpr int kLowestStart = 580, kHighestStart = 300;
    const SeededLevel level = seeded_levels(seed, {1})[0];
    const auto yellow = [&](int x, int y) { return level.yellow.count({x, y}) > 0; };
    const int column = std::clamp(level.target_x, 1, screen::kWidth - 2);
    for (int start = kLowestStart; start >= kHighestStart; start -= 10) {
        // Across to the disc's column, or to the disc should the row meet it first; then along the
        // column, up or down, to the pixel before the disc. The line wins on touching it with a side.
        RailCorners rail{{400, start}};
        const int across = column > 400 ? 1 : -1;
        int x = 400;
        while (x != column && !yellow(x + across, start)) x += across;
        rail.push_back({x, start});
        if (x == column) {
            const int along = level.target_y > start ? 1 : -1;
            int y = start;
            while (y + along >= 0 && y + along < screen::kHeight && !yellow(x, y + along)) y += along;
            if (y + along < 0 || y + along >= screen::kHeight) continue;  // the column misses the disc
            if (y != start) rail.push_back({x, y});
        }
        const SeededLevel played = seeded_levels(seed, {1}, {rail})[0];
        if (played.outcome == game::LevelOutcome::won) return WinningRail{rail, played};
    }
    return std::nullopt;
}

bool any_in(const SurfacePixels& pixels, int left, int top, int right, int bottom) {
    for (const auto& [x, y] : pixels)
        if (x >= left && x <= right && y >= top && y <= bottom) return true;
    return false;
}
