// console_keys.h -- a key from a Windows console's input, as the bytes a terminal sends for it.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

// A pressed key as the console reports it: the UTF-16 character it types (0 for none) and its
// virtual-key code. A console that translates keys into escape sequences itself sends those as
// characters, one by one; one that doesn't (older consoles, Wine's) sends the cursor and function
// keys as bare key codes, which are spelt here as a terminal would send them, so that a single
// reader (keys.h) takes both. Keys that type nothing and have no sequence append nothing, and so
// does a key pressed with Alt (but not AltGr, which Windows reports as Ctrl with Alt), as in a
// terminal, where Alt with a key is a sequence the reader drops.
void append_console_key(std::string& bytes, char16_t character, uint16_t virtual_key, bool shift, bool alt, bool ctrl);

}  // namespace screen
