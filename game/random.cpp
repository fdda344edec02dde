// random.cpp -- the game's random numbers (see random.h).
#include "game/random.h"

#include <chrono>
#include <optional>
#include <random>

namespace game {

namespace {

// Global because random_unit() is a free function of the game's, called from the title and the
// level construction alike; the tests' source replaces the generator when set.
std::mt19937_64 g_generator;
uint64_t g_seed = 0;
std::function<double()> g_source;

}  // namespace

void seed_random_with(uint64_t seed) {
    g_seed = seed;
    g_generator.seed(seed);
}

void seed_random() {
    if (const std::optional<uint64_t> seed = chosen_seed()) {
        seed_random_with(*seed);
        return;
    }
    // Whole seconds: runs started in different seconds see different noise, targets and lines.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    seed_random_with(static_cast<uint64_t>(seconds.count()));
}

void seed_levels() {
    // A second stream of the same seed, so the first level is not laid out by the noise's first numbers.
    std::seed_seq levels{static_cast<uint32_t>(g_seed), static_cast<uint32_t>(g_seed >> 32), 1u};
    g_generator.seed(levels);
}

double random_unit() {
    if (g_source) return g_source();
    // The top 53 bits make a double in [0, 1) exactly; it can never round up to 1.
    return static_cast<double>(g_generator() >> 11) * 0x1.0p-53;
}

void set_random_source(std::function<double()> source) { g_source = std::move(source); }

}  // namespace game
