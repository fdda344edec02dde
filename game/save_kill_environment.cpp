// save_kill_environment.cpp -- the test build's game on Linux: MORVALTREK_KILL_AT_SAVE_STEP, when
// set, names a step of the high-score save (score_file.h) where the game kills itself, as a power
// cut or a `kill -9` would, so that an end-to-end test can show what a kill there leaves.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "game/score_file.h"

namespace game {

namespace {

struct NamedStep {
    const char* name;
    SaveStep step;
};

// The steps by their names in score_file.h.
constexpr NamedStep kSteps[] = {
    {"walked", SaveStep::walked},
    {"wait_for_lock", SaveStep::wait_for_lock},
    {"locked", SaveStep::locked},
    {"anonymous_temp", SaveStep::anonymous_temp},
    {"make_temp", SaveStep::make_temp},
    {"keep_access", SaveStep::keep_access},
    {"write_temp", SaveStep::write_temp},
    {"sync_temp", SaveStep::sync_temp},
    {"rename", SaveStep::rename},
    {"sync_folder", SaveStep::sync_folder},
    {"write_in_place", SaveStep::write_in_place},
    {"cut", SaveStep::cut},
    {"sync_in_place", SaveStep::sync_in_place},
};

}  // namespace

void arm_chosen_save_kill() {
    const char* name = std::getenv("MORVALTREK_KILL_AT_SAVE_STEP");
    if (!name || !*name) return;
    const auto* found = std::find_if(std::begin(kSteps), std::end(kSteps),
                                     [&](const NamedStep& s) { return std::strcmp(s.name, name) == 0; });
    if (found == std::end(kSteps)) {
        // A misspelt step would never be reached, and the test would wait for a kill in vain.
        std::fprintf(stderr, "morvaltrek: MORVALTREK_KILL_AT_SAVE_STEP names no step of a save: %s\n", name);
        std::exit(2);
    }
    // Before the step's system call, as the save's hook is called: the step itself never runs.
    set_save_hook([step = found->step](SaveStep reached) {
        if (reached == step) std::raise(SIGKILL);
        return 0;
    });
}

}  // namespace game
