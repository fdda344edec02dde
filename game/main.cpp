// main.cpp -- Morvaltrek: lead the white line into the yellow disc.
//
// Start-up, the title screen, and the hand-over to the game. The program always ends with exit
// code 0; the screen gives the display back by itself at exit.
#include "game/random.h"
#include "game/score_file.h"
#include "game/sequence.h"
#include "game/title.h"
#include "screen/screen.h"

int main() {
    game::seed_random();
    game::arm_chosen_save_kill();
    screen::open_screen(screen::kWidth, screen::kHeight, 8, true);
    const int32_t level = game::run_title_screen();
    if (level > 0) {
        screen::set_color(screen::COLOR_WHITE);  // the text colour of the whole game from now on
        game::seed_levels();
        game::run_level_sequence(level);
    }
    return 0;
}
