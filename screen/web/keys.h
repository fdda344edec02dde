// keys.h -- a browser's key presses turned into the game's key codes (see record.h).
//
// Plain code without the browser, so the desktop's unit tests check it too: the page hands over
// KeyboardEvent.code, KeyboardEvent.key and the modifiers held.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace screen {

// The modifiers of a browser key press, as bits.
constexpr unsigned kWebCtrl = 1, kWebShift = 2, kWebAlt = 4, kWebAltGraph = 8;

// The keys one press queues: a code page 437 character, a control code, an extended key, or
// nothing (Alt held, a modifier alone, F10, a character the code page lacks).
std::vector<uint16_t> keys_from_web_press(std::string_view code, std::string_view key, unsigned modifiers);

}  // namespace screen
