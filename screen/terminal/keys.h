// keys.h -- bytes from a terminal turned into the game's key codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screen {

// Terminals send keys as bytes: characters in UTF-8, and the keys without a character as escape
// sequences. A lone Escape can only be told from the start of a sequence by waiting a moment, so
// the reader calls flush() when no further byte came.
class TerminalKeys {
public:
    // Takes bytes and appends the keys they complete.
    void feed(const char* bytes, size_t length, std::vector<uint16_t>& keys);
    // Ends a pending Escape or partial sequence: a lone Escape is the Escape key.
    void flush(std::vector<uint16_t>& keys);
    bool pending() const { return !pending_.empty(); }

    // Takes what a wait for input brought and appends the keys it completes. A pending Escape
    // that nothing followed within the wait is the Escape key, and so is one typed last before
    // the input ended (input_open false).
    void take(const std::string& bytes, bool input_open, std::vector<uint16_t>& keys);

private:
    void finish_sequence(std::vector<uint16_t>& keys);
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
};

}  // namespace screen
