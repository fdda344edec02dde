// highscore.h -- the best score, kept between runs in a one-line file "highscore".
#pragma once

#include <cstdint>
#include <string>

namespace game {

struct SaveReport;

// The number on the file's first line; 0 when there is no file or no number. Never shows anything.
int32_t load_high_score();
// Stores the score as "<decimal>\r\n" when it beats the score stored now, which another game may
// have raised since this one loaded it. The line is on the disk when this returns, and the file's
// first line is whole at every moment, the old one or the new. A save that writes nothing says
// why in one line on standard error; the screen shows nothing of it.
void save_high_score(int32_t score);
// The save of save_high_score, without the line on standard error: what happened, for the tests.
SaveReport save_score_file(int32_t score);
// Finishes a save; harmless when there is nothing left to finish.
void close_high_score_file();

// The first-line rule on its own: blanks and tabs skipped, the field up to a blank, tab, comma or
// line end, an optional sign and the digits. Values beyond 32 bits stop at the 32-bit limits.
int32_t parse_high_score(const std::string& content);

// The line standard error gets about a save; empty for a save that went through in full.
std::string save_message(int32_t score, const SaveReport& report, const std::string& folder);

}  // namespace game
