// keys.cpp -- a browser's key presses turned into the game's key codes.
//
// A browser names every key by where it lies (KeyboardEvent.code) and by what it types with the
// layout, Shift and AltGr applied (KeyboardEvent.key). Characters come from the latter, so "+"
// is "+" on any layout; the keys that type nothing arrive as extended keys with the codes the
// PC BIOS gives them, the same table as on the desktop (key_table.h).
#include "screen/web/keys.h"

#include "screen/cp437.h"
#include "screen/key_table.h"
#include "screen/record.h"

namespace screen {

namespace {

struct DomKey {
    std::string_view code;
    NamedKey key;
};

constexpr DomKey kDomKeys[] = {
    {"F1", NamedKey::f1},
    {"F2", NamedKey::f2},
    {"F3", NamedKey::f3},
    {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},
    {"F6", NamedKey::f6},
    {"F7", NamedKey::f7},
    {"F8", NamedKey::f8},
    {"F9", NamedKey::f9},
    {"F10", NamedKey::f10},
    {"F11", NamedKey::f11},
    {"F12", NamedKey::f12},
    {"Home", NamedKey::home},
    {"ArrowUp", NamedKey::up},
    {"PageUp", NamedKey::page_up},
    {"ArrowLeft", NamedKey::left},
    {"ArrowRight", NamedKey::right},
    {"End", NamedKey::end},
    {"ArrowDown", NamedKey::down},
    {"PageDown", NamedKey::page_down},
    {"Insert", NamedKey::insert},
    {"Delete", NamedKey::del},
    {"Numpad7", NamedKey::pad_7},
    {"Numpad8", NamedKey::pad_8},
    {"Numpad9", NamedKey::pad_9},
    {"Numpad4", NamedKey::pad_4},
    {"Numpad5", NamedKey::pad_5},
    {"Numpad6", NamedKey::pad_6},
    {"Numpad1", NamedKey::pad_1},
    {"Numpad2", NamedKey::pad_2},
    {"Numpad3", NamedKey::pad_3},
    {"Numpad0", NamedKey::pad_0},
    {"NumpadDecimal", NamedKey::pad_point},
};

// The one character a key types, or -1 when its key value is a name ("Shift", "Dead") or more.
int one_character(std::string_view key) {
    size_t pos = 0;
    char32_t c;
    if (!next_utf8(key, pos, c) || pos != key.size()) return -1;
    return cp437_from_unicode(c);
}

}  // namespace

std::vector<uint16_t> keys_from_web_press(std::string_view code, std::string_view key, unsigned modifiers) {
    const bool ctrl = modifiers & kWebCtrl, shift = modifiers & kWebShift;
    // Keys pressed with Alt held queue nothing. AltGr is no Alt: it types the layout's third
    // characters ("@" and "\" on a German keyboard), which count. A browser may report AltGr
    // as Ctrl and Alt together, so Ctrl counts only without it.
    if ((modifiers & kWebAlt) && !(modifiers & kWebAltGraph)) return {};
    const bool control = ctrl && !(modifiers & kWebAltGraph);
    if (code == "Enter" || code == "NumpadEnter") return {control_key(ControlKey::enter, control, shift)};
    if (code == "Escape") return {control_key(ControlKey::escape, control, shift)};
    if (code == "Backspace") return {control_key(ControlKey::backspace, control, shift)};
    if (code == "Tab") return {control_key(ControlKey::tab, control, shift)};
    const int typed = one_character(key);
    if (control && typed > 0)
        if (const uint16_t letter = ctrl_letter(char32_t(typed))) return {letter};
    for (const DomKey& entry : kDomKeys) {
        if (entry.code != code) continue;
        // A keypad key that types its digit (Num Lock on, or off with Shift) says so in its key value.
        if (is_keypad(entry.key) && typed >= 0) break;
        if (const uint16_t extended = extended_key(entry.key, control, shift)) return {extended};
        return {};
    }
    if (typed > 0 && typed != 127) return {uint16_t(typed)};
    return {};
}

}  // namespace screen
