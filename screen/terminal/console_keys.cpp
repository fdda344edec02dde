// console_keys.cpp -- a key from a Windows console's input, as the bytes a terminal sends for it.
#include "screen/terminal/console_keys.h"

#include <string_view>

#include "screen/cp437.h"

namespace screen {

namespace {

struct KeySequence {
    uint16_t virtual_key;
    std::string_view bytes;
};

// Windows' virtual-key codes of the keys that type no character, and xterm's sequences for them
// (those the terminal reader knows).
// clang-format off
constexpr KeySequence kKeySequences[] = {
    {0x1B, "\x1b"},                                                   // Escape
    {0x21, "\x1b[5~"}, {0x22, "\x1b[6~"}, {0x23, "\x1b[F"}, {0x24, "\x1b[H"},  // Page Up, Page Down, End, Home
    {0x25, "\x1b[D"},  {0x26, "\x1b[A"},  {0x27, "\x1b[C"}, {0x28, "\x1b[B"},  // left, up, right, down
    {0x2D, "\x1b[2~"}, {0x2E, "\x1b[3~"},                                        // Insert, Delete
    {0x70, "\x1bOP"},  {0x71, "\x1bOQ"},  {0x72, "\x1bOR"},  {0x73, "\x1bOS"},   // F1 to F4
    {0x74, "\x1b[15~"}, {0x75, "\x1b[17~"}, {0x76, "\x1b[18~"}, {0x77, "\x1b[19~"},
    {0x78, "\x1b[20~"}, {0x79, "\x1b[21~"}, {0x7A, "\x1b[23~"}, {0x7B, "\x1b[24~"},
};
// clang-format on

}  // namespace

void append_console_key(std::string& bytes, char16_t character, uint16_t virtual_key, bool shift, bool alt, bool ctrl) {
    if (alt && !ctrl) return;
    if (character == u'\t' && shift) {
        bytes += "\x1b[Z";  // a terminal sends Shift+Tab as a sequence of its own
        return;
    }
    if (character != 0) {
        // A character outside the first plane comes as two halves; none of them is a key here.
        if (character < 0xD800 || character > 0xDFFF) append_utf8(bytes, character);
        return;
    }
    for (const KeySequence& key : kKeySequences)
        if (key.virtual_key == virtual_key) {
            bytes += key.bytes;
            return;
        }
}

}  // namespace screen
