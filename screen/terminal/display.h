// display.h -- the terminal backend: the console's text in the terminal, keys from standard input.
#pragma once

#include "screen/backend.h"

namespace screen {

// Text in the terminal and keys from standard input, for when no display can be had.
const Backend& terminal_backend();

}  // namespace screen
