// random.h -- the game's random numbers: uniform in [0, 1), seeded once from the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace game {

// Seeds the generator from the clock's whole seconds, or with chosen_seed() where there is one;
// called once, first thing at start-up.
void seed_random();
// A seed chosen from outside: never in a player's program (chosen_seed_none.cpp); in the test
// build, MORVALTREK_SEED when that is set (chosen_seed_environment.cpp), so that an end-to-end test
// can pick a seed whose levels suit it.
std::optional<uint64_t> chosen_seed();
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
