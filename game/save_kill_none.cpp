// save_kill_none.cpp -- every program a player gets, and the test builds for Windows and the
// browser: no save is ever cut short on purpose.
#include "game/score_file.h"

namespace game {

void arm_chosen_save_kill() {}

}  // namespace game
