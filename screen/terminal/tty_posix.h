// tty_posix.h -- reading a POSIX terminal's input, on its own for the tests' pipes.
#pragma once

#include <string>

namespace screen {

// Waits up to timeout_ms for bytes on fd and appends them; false once the input has ended (a
// pipe closed, the terminal gone, /dev/null).
bool read_input(int fd, int timeout_ms, std::string& bytes);

}  // namespace screen
