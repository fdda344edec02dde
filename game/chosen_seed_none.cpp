// chosen_seed_none.cpp -- every program a player gets: the seed is the clock's, and the game
// reads no environment.
#include "game/random.h"

namespace game {

std::optional<uint64_t> chosen_seed() { return std::nullopt; }

}  // namespace game
