// seeded_levels.h -- the levels a seed lays out, built by the game's own code on the headless
// screen, so that an end-to-end test can choose a seed whose levels suit it and then know every
// pixel of them.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "game/game_state.h"

using SurfacePixels = std::set<std::pair<int, int>>;

struct SeededLevel {
    int32_t level = 0;
    int32_t target_x = 0, target_y = 0;
    SurfacePixels yellow, red;                              // the disc and the red lines, as the level is built
    game::LevelOutcome unaided = game::LevelOutcome::lost;  // the line left alone: won or lost
    int steps = 0;                                          // the step it was won or lost in
    std::vector<std::pair<int, int>> heads;                 // the head after each step
};

// The seed of the end-to-end tests' games: every game they start plays it. Its level 1 keeps clear
// of the header and status lines, of the line's fall down column 400 and of the places the tests
// lay their rails in, and its disc lies off to the left; level 2, built after level 1 is won, is
// lost if left alone; the level 1 of a restart after that is not won in its first step.
// SeedEndToEnd.TheTestSeedSuitsTheTests checks all of it.
constexpr uint64_t kTestSeed = 34;

// The levels the game builds from the seed after the title, in the order given: the level after a
// won one is the next, after a lost one it is level 1 again; each draws on from the one before.
std::vector<SeededLevel> seeded_levels(uint64_t seed, const std::vector<int32_t>& levels);

// Whether any of the pixels lies in the rectangle (both corners included).
bool any_in(const SurfacePixels& pixels, int left, int top, int right, int bottom);
