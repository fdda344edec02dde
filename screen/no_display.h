// no_display.h -- what the player is told when no display opens, one file per platform.
#pragma once

namespace screen {

// Says once, apart from the game's own texts, that no display could be opened and the game goes
// on in the terminal: on standard error, or on Windows on the console it was started from.
void say_playing_in_terminal();
// Neither a display nor a terminal to play in. A double-clicked Windows game has no console: a
// box tells the player, and the game ends. Elsewhere there is always a terminal of sorts
// (standard output may be a file), so this never comes.
void no_screen_at_all();

}  // namespace screen
