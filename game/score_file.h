// score_file.h -- the file system's part of the high score: read the file's start, and one locked
// read-modify-write of it.
//
// The game's rules (the first field, only a higher score is saved, the line's form) live in
// highscore.cpp alone. What this header declares is the system's work, done once per platform in
// a file of its own (score_file_posix.cpp, score_file_windows.cpp, score_file_web.cpp): find the
// file, lock it against other games, hand its bytes to the rule, write the line the rule gives so
// that a crash leaves a whole line, and refuse what another user may have planted under its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace game {

// How a save ended. Every result but `saved` left the file as it was.
enum class SaveResult {
    saved,         // the new line is in the file and on the disk
    not_higher,    // the rule wrote nothing: the file holds this score or a higher one already
    no_new_file,   // there is no file, and the folder takes no new one
    not_writable,  // the player may not write the file, or it grants writing to no one
    not_regular,   // the name belongs to a directory, a pipe, a device
    link_refused,  // a link in a shared folder that neither the player nor the folder's owner owns
    busy,          // another game held the file locked for seconds
    failed,        // the system reported an error at `step`
};

// The steps of a save where the system can fail, and where a test can stop a save.
enum class SaveStep {
    none,
    walked,          // the name is followed to the file (or to where it is to be made), not yet opened
    wait_for_lock,   // another game holds the lock (only a test's stop, never a failure)
    locked,          // the locks are held and the stored score is about to be read
    anonymous_temp,  // the new file made without a name (a test's failure here means: can't)
    make_temp,       // the new file made under its name
    keep_access,     // the old file's owner, group, mode and access list given to the new one
    write_temp,      // the line into it
    sync_temp,       // flushed to the disk
    rename,          // put in the old one's place
    sync_folder,     // the folder's entry flushed
    write_in_place,  // the line over the old one
    cut,             // the file cut to the line's length
    sync_in_place,   // flushed to the disk
};

struct SaveReport {
    SaveResult result = SaveResult::saved;
    SaveStep step = SaveStep::none;  // where it failed; with `saved`, a late step that failed
    int error = 0;                   // the system's error number, when there is one
    int32_t stored = 0;              // with not_higher: the score in the file (the rule's to fill in)
    std::string name;                // the file's name in the working folder
};

// How much of the file is ever read: the first field is a few dozen characters at most, and a
// huge file (or one that never ends) must not hold the game up.
constexpr size_t kScoreFileStart = 4096;

// The first bytes of the high-score file, kScoreFileStart at most. Empty when there is no such
// file, when the name is anything but a regular file, or a link that is not followed.
std::string read_score_file();

// The rule of a save: given the file's first bytes (kScoreFileStart at most; nullptr when there
// is no file yet), the whole new content of the file, or nothing to leave it as it is.
using ScoreRule = std::function<std::optional<std::string>(const std::string* stored)>;

// Reads the file under the lock every game takes, asks the rule, and writes what it gives in the
// file's place; `not_higher` when it gave nothing. The new content is on the disk when this
// returns.
SaveReport update_score_file(const ScoreRule& rule);

// Lets go of whatever a save kept open; the saves of today keep nothing.
void close_score_file();

// What the system calls an error number of a SaveReport, in its own words.
std::string error_text(int error);

// For the tests: called at every step of a save; returns 0 to go on, or an error number that the
// step then fails with, as a failing disk would. A hook may also wait, to hold a save at a step.
using SaveHook = std::function<int(SaveStep)>;
void set_save_hook(SaveHook hook);

// Called once at start-up. The test build's game on Linux kills itself at the step of a save that
// MORVALTREK_KILL_AT_SAVE_STEP names (save_kill_environment.cpp), so that an end-to-end test can
// kill the real program at any step; every other program does nothing here (save_kill_none.cpp).
void arm_chosen_save_kill();

}  // namespace game
