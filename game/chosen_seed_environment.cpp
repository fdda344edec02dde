// chosen_seed_environment.cpp -- the test build's game: MORVALTREK_SEED, when set, is the seed, so
// an end-to-end test can pick one whose levels suit it.
#include <cstdlib>

#include "game/random.h"

namespace game {

std::optional<uint64_t> chosen_seed() {
    const char* seed = std::getenv("MORVALTREK_SEED");
    if (!seed || !*seed) return std::nullopt;
    return std::strtoull(seed, nullptr, 10);
}

}  // namespace game
