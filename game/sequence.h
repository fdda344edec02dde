// sequence.h -- the level sequence: attempt after attempt, from Enter on the title to the end.
#pragma once

#include <cstdint>

namespace game {

// Plays games from the chosen level (1 to 100) on: won levels lead on, a lost level offers a
// restart at level 1. Returns only when the player has quit and pressed the last key; the
// program then ends.
void run_level_sequence(int32_t level);

}  // namespace game
