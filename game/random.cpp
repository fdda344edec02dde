// random.cpp -- the game's random numbers (see random.h).
#include "game/random.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace game {

namespace {

// Global because random_unit() is a free function of the game's, called from the title and the
// level construction alike; the tests' source replaces the generator when set.
std::mt19937_64 g_generator;
std::function<double()> g_source;

}  // namespace

void seed_random() {
    // Whole seconds: runs started in different seconds see different noise, targets and lines.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    g_generator.seed(static_cast<uint64_t>(seconds.count()));
}

double random_unit() {
    if (g_source) return g_source();
    // The top 53 bits make a double in [0, 1) exactly; it can never round up to 1.
    return static_cast<double>(g_generator() >> 11) * 0x1.0p-53;
}

void set_random_source(std::function<double()> source) { g_source = std::move(source); }

}  // namespace game
