// seeded_levels.h -- the levels a seed lays out, built by the game's own code on the headless
// screen, so that an end-to-end test can choose a seed whose levels suit it and then know every
// pixel of them, and how each ends: left alone, or with a rail laid in it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "game/game_state.h"

using SurfacePixels = std::set<std::pair<int, int>>;

// A rail as the pointer lays it: its corners in order, the left button held from the first to the
// last, each stretch at right angles.
using RailCorners = std::vector<std::pair<int, int>>;

struct SeededLevel {
    int32_t level = 0;
    int32_t target_x = 0, target_y = 0;
    SurfacePixels yellow, red;                              // the disc and the red lines, as the level is built
    game::LevelOutcome outcome = game::LevelOutcome::lost;  // the line left alone, or led by the level's rail
    int steps = 0;                                          // the step it was won or lost in
    int32_t points = 0;                                     // what the level was worth in that step: a win pays it
    std::vector<std::pair<int, int>> heads;                 // the head after each step
};

// The seed of the end-to-end tests' games: every game they start plays it. Its level 1 keeps clear
// of the header and status lines, of the line's fall down column 400 and of the places the tests
// lay their rails in, its disc lies off to the left, and a rail laid in advance leads its line into
// the disc (winning_rail); level 2, built after level 1 is won, is lost if left alone; the level 1
// of a restart after that is not won in its first step. SeedEndToEnd.TheTestSeedSuitsTheTests
// checks all of it.
constexpr uint64_t kTestSeed = 34;

// The levels the game builds from the seed after the title, in the order given: the level after a
// won one is the next, after a lost one it is level 1 again; each draws on from the one before.
// `rails[i]`, where there is one and it is not empty, is laid in `levels[i]` with the mouse in its
// first steps, as a player would: the pointer rests on the first corner for two steps, then the
// button is held while the pointer visits every corner, a step each, and let go.
std::vector<SeededLevel> seeded_levels(uint64_t seed, const std::vector<int32_t>& levels,
                                       const std::vector<RailCorners>& rails = {});

// The rail that leads level 1's line into its disc: straight down column 400 the line meets the
// rail's start, far below its own start, so that the rail can be laid whole while the line is still
// high up; the rail runs across to the disc's column and along it to the disc. Of the rails of that
// shape, the one that starts lowest and, played on the headless screen, wins; nothing when none
// does. `won` is level 1 as that rail plays it: the step it is won in and the points it pays.
struct WinningRail {
    RailCorners corners;
    SeededLevel won;
};
std::optional<WinningRail> winning_rail(uint64_t seed);

// Whether any of the pixels lies in the rectangle (both corners included).
bool any_in(const SurfacePixels& pixels, int left, int top, int right, int bottom);
