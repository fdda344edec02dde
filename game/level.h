// level.h -- building an attempt at a level: header, target disc and obstacle lines.
#pragma once

#include "game/game_state.h"

namespace game {

// Clears the screen, prints the header, puts the line back at the top centre, and draws the
// yellow disc at random and as many random red lines as the level number.
void build_level(GameState& state);

}  // namespace game
