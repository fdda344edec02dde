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

    // Waits up to timeout_ms for bytes on fd and appends the keys they complete; a pending Escape
    // that nothing followed within the wait is the Escape key. Returns false once the input has
    // ended: then a pending Escape was the last key, and is appended as well.
    bool read(int fd, int timeout_ms, std::vector<uint16_t>& keys);

private:
    void finish_sequence(std::vector<uint16_t>& keys);
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
};

}  // namespace screen
