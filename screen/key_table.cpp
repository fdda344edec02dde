// key_table.cpp -- the PC BIOS codes of the keys that type no character (see key_table.h).
#include "screen/key_table.h"

#include "screen/record.h"

namespace screen {

namespace {

// BIOS enhanced keyboard codes, in the order of NamedKey. F10's (68, 93 with Shift, 103 with Ctrl)
// are left out on purpose: the game never sees F10. The keypad's keys are the movement keys they
// stand for without Num Lock.
constexpr ExtendedCodes kCodes[] = {
    {59, 84, 94},  {60, 85, 95},  {61, 86, 96},    {62, 87, 97},     // F1-F4
    {63, 88, 98},  {64, 89, 99},  {65, 90, 100},   {66, 91, 101},    // F5-F8
    {67, 92, 102}, {0, 0, 0},     {133, 135, 137}, {134, 136, 138},  // F9-F12
    {71, 71, 119}, {72, 72, 141}, {73, 73, 132},                     // Home, Up, Page Up
    {75, 75, 115}, {77, 77, 116},                                    // Left, Right
    {79, 79, 117}, {80, 80, 145}, {81, 81, 118},                     // End, Down, Page Down
    {82, 82, 146}, {83, 83, 147},                                    // Insert, Delete
    {71, 71, 119}, {72, 72, 141}, {73, 73, 132},                     // keypad 7 8 9
    {75, 75, 115}, {76, 76, 143}, {77, 77, 116},                     // keypad 4 5 6
    {79, 79, 117}, {80, 80, 145}, {81, 81, 118},                     // keypad 1 2 3
    {82, 82, 146}, {83, 83, 147},                                    // keypad 0 and point
};
static_assert(sizeof kCodes / sizeof kCodes[0] == static_cast<int>(NamedKey::count));

}  // namespace

const ExtendedCodes& extended_codes(NamedKey key) { return kCodes[static_cast<int>(key)]; }

bool is_keypad(NamedKey key) { return key >= NamedKey::pad_7 && key < NamedKey::count; }

uint16_t control_key(ControlKey key, bool ctrl, bool shift) {
    switch (key) {
        case ControlKey::enter: return ctrl ? 10 : 13;
        case ControlKey::escape: return 27;
        case ControlKey::backspace: return ctrl ? 127 : 8;
        case ControlKey::tab: return shift ? (kExtended | 15) : 9;
    }
    return 0;
}

uint16_t ctrl_letter(char32_t letter) {
    if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
    return letter >= 'a' && letter <= 'z' ? static_cast<uint16_t>(letter - 'a' + 1) : 0;
}

uint16_t extended_key(NamedKey key, bool ctrl, bool shift) {
    const ExtendedCodes& c = extended_codes(key);
    const uint8_t code = ctrl ? c.ctrl : shift ? c.shift : c.plain;
    return code ? static_cast<uint16_t>(kExtended | code) : 0;
}

}  // namespace screen
