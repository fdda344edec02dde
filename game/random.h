// random.h -- the game's random numbers: uniform in [0, 1), seeded once from the clock.
#pragma once

#include <functional>

namespace game {

// Seeds the generator from the clock's whole seconds; called once, first thing at start-up.
void seed_random();
// The next value u with 0 <= u < 1. The game only forms floor(u * n), which so lies in 0..n-1.
double random_unit();
// For tests: random_unit takes its values from source instead; nullptr restores the generator.
void set_random_source(std::function<double()> source);

}  // namespace game
