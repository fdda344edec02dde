// steering.h -- one attempt at a level: the line steered step by step until it wins or is lost.
#pragma once

#include "game/game_state.h"

namespace game {

// The shrinking of the level points in one step: 99/100, ties to even, never below 50.
int32_t decay(int32_t levelpunkte);
// Runs steps until the line touches the disc (won), leaves the field (lost) or Escape (quit).
LevelOutcome run_steering_loop(GameState& state);

}  // namespace game
