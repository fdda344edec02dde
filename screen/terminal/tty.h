// tty.h -- the terminal the game's text falls back to, one file per platform: tty_posix.cpp
// (a terminal on standard input and output) and tty_windows.cpp (the console the program was
// started from).
#pragma once

#include <string>

namespace screen {

// Takes the terminal over: keys one by one and unechoed, escape sequences understood on output.
// False when there is no terminal to show the game in.
bool tty_open();
// Gives the terminal back as it was found.
void tty_close();
// How many rows the terminal shows.
int tty_rows();
// Writes all of `text`, or as much as a terminal that went away takes.
void tty_write(const std::string& text);
// Waits up to timeout_ms for input and appends the bytes that came, keys as a terminal sends
// them (characters in UTF-8, the other keys as escape sequences). False once the input has ended.
bool tty_read(int timeout_ms, std::string& bytes);

}  // namespace screen
