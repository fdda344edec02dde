// random.h -- the game's random numbers: uniform in [0, 1), seeded once from the clock.
#pragma once

#include <cstdint>
#include <functional>

namespace game {

// Seeds the generator from the clock's whole seconds; called once, first thing at start-up. The
// test build alone takes the seed from MORVALTREK_SEED instead, when that is set.
void seed_random();
// Seeds the generator with this seed, as seed_random does with the clock's.
void seed_random_with(uint64_t seed);
// Starts the levels' numbers afresh from the seed, as the title hands over to the game: the
// levels of a seed are then the same however long the title ran, and whether it was drawn at all.
void seed_levels();
// The next value u with 0 <= u < 1. The game only forms floor(u * n), which so lies in 0..n-1.
double random_unit();
// For tests: random_unit takes its values from source instead; nullptr restores the generator.
void set_random_source(std::function<double()> source);

}  // namespace game
