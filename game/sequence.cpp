// sequence.cpp -- the level sequence: builds and plays attempts and acts on their outcome.
//
// Every text is the game's own and is spelt as it always was, on purpose ("erhälst dafeur",
// "belibigen"): players know them so, and the tests read them so. Don't correct them.
//
// A wait never takes its key: after "Mit ESC beenden, Taste zum Neustart.." the key stays queued
// and the new game's first step takes it, so an Escape there quits after one step of level 1.
#include "game/sequence.h"

#include "game/game_state.h"
#include "game/highscore.h"
#include "game/level.h"
#include "game/steering.h"
#include "screen/screen.h"

namespace game {

using namespace screen;

void run_level_sequence(int32_t level) {
    GameState s;
    s.level = level;
    for (;;) {
        build_level(s);
        const LevelOutcome outcome = run_steering_loop(s);

        // Every attempt past level 100 pays the bonus, whatever its outcome.
        if (s.level > 100) {
            print_text("Du hast das Spiel durch und erhälst dafeur einen Bonus von 1000000 Punkte ;)", true);
            s.score = add_points(s.score, 1000000);
        }
        if (outcome == LevelOutcome::won) {
            ++s.level;
            s.score = add_points(s.score, s.levelpunkte);
            continue;  // no pause: the next build clears "WINNER" away
        }
        if (s.score > s.high_score) {
            save_high_score(s.score);
            print_text("Highscore geknackt ;)", true);
            wait_key();
            close_high_score_file();
        }
        if (outcome == LevelOutcome::quit) {
            print_text(" Das Programm wird jetzt mit einer belibigen Taste beendet. . .", true);
            wait_key();
            return;
        }
        print_text("Mit ESC beenden, Taste zum Neustart..", true);
        wait_key();
        s.level = 0;
        s.score = 0;
    }
}

}  // namespace game
