// seeded_levels.cpp -- the levels a seed lays out, built on the headless screen (see seeded_levels.h).
#include "seeded_levels.h"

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

}  // namespace

std::vector<SeededLevel> seeded_levels(uint64_t seed, const std::vector<int32_t>& levels) {
    screen::headless::open();
    game::set_random_source(nullptr);
    game::seed_random_with(seed);
    game::seed_levels();
    std::vector<SeededLevel> built;
    for (int32_t level : levels) {
        game::GameState s;
        s.level = level;
        game::build_level(s);
        SeededLevel l;
        l.level = level;
        l.target_x = s.target_x, l.target_y = s.target_y;
        l.yellow = pixels_of(screen::COLOR_YELLOW);
        l.red = pixels_of(screen::COLOR_RED);
        screen::headless::on_sleep([&](int) {
            l.heads.push_back({s.head_x, s.head_y});
            if (l.heads.size() > 100000) throw std::runtime_error("the line never ends");
        });
        l.unaided = game::run_steering_loop(s);
        l.steps = static_cast<int>(l.heads.size());
        screen::headless::on_sleep(nullptr);
        built.push_back(std::move(l));
    }
    screen::close_screen();
    return built;
}

bool any_in(const SurfacePixels& pixels, int left, int top, int right, int bottom) {
    for (const auto& [x, y] : pixels)
        if (x >= left && x <= right && y >= top && y <= bottom) return true;
    return false;
}
