// keys.h -- SDL key and text events turned into the game's key codes (see record.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "screen/record.h"

namespace screen {

// Alt+Enter (main or keypad): switches full screen and window, queues nothing. Held, it switches
// once: its repeats follow the last press of that Enter (`last_enter_press`, SDL's time of it in
// ms) within a second or so. A "repeat" that comes long after is a new press whose release never
// arrived: under Wine without a window manager, the releases of an Alt+Enter that made the
// full-screen window a window were lost, and the next Alt+Enter came as a repeat.
bool is_display_switch(const SDL_KeyboardEvent& key, Uint32 last_enter_press);
// The key a press queues by itself, or 0 when it queues nothing here (its text, if any, follows).
uint16_t key_from_press(const SDL_KeyboardEvent& key);
// The character keys of a text event, in code page 437; nothing while Alt is held. SDL reports
// AltGr as right Alt, so right_alt_is_altgr tells whether this layout's right Alt is AltGr.
std::vector<uint16_t> keys_from_text(const char* utf8, Uint16 mod, bool right_alt_is_altgr);

}  // namespace screen
