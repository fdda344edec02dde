// title.h -- the title screen: coloured noise under the title texts, the starting level chosen.
#pragma once

#include <cstdint>

namespace game {

// Runs the title screen until Enter or Escape. Returns the chosen level, 1 to 100, on Enter,
// and 0 when the player left with Escape.
int32_t run_title_screen();

// One column of the title: its noise from row 1 down, then the texts in the colour.
void draw_title_column(int32_t x, int32_t colour, int32_t level);

}  // namespace game
