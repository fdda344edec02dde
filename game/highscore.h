// highscore.h -- the best score, kept between runs in a one-line file "highscore".
#pragma once

#include <cstdint>
#include <string>

namespace game {

// The number on the file's first line; 0 when there is no file or no number. Never shows anything.
int32_t load_high_score();
// Stores the score as "<decimal>\r\n". The file's first line is whole at every moment, the old one
// or the new. A file this player may write keeps its owner, group, mode and links; one the player
// may not write, a directory, or a file writable to no one (even when root saves) is left as it is.
void save_high_score(int32_t score);
// Finishes a save; harmless when there is nothing left to finish.
void close_high_score_file();

// The first-line rule on its own: blanks and tabs skipped, the field up to a blank, tab, comma or
// line end, an optional sign and the digits. Values beyond 32 bits stop at the 32-bit limits.
int32_t parse_high_score(const std::string& content);

}  // namespace game
