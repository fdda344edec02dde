// keys.cpp -- SDL key and text events turned into the game's key codes.
//
// Characters come from SDL's text input, so the keyboard layout, Shift and AltGr are applied
// (xdotool's "plus", for one, arrives as Shift+"=" with the text "+"). SDL gives no text for
// Enter, Escape, Backspace, Tab and Ctrl+letter, so those are taken from the key press, and so are
// the keys that yield no character at all, which arrive as extended keys with the scan codes the
// PC BIOS gives them.
#include "screen/sdl/keys.h"

#include "screen/cp437.h"
#include "screen/key_table.h"

namespace screen {

namespace {

struct ScanCode {
    SDL_Scancode scancode;
    NamedKey key;
};

// SDL's names for the keys of the shared table (key_table.h). F10 is there too: it gives nothing.
// (Kept in two columns, which read better than a list.)
// clang-format off
constexpr ScanCode kScanCodes[] = {
    {SDL_SCANCODE_F1, NamedKey::f1},         {SDL_SCANCODE_F2, NamedKey::f2},
    {SDL_SCANCODE_F3, NamedKey::f3},         {SDL_SCANCODE_F4, NamedKey::f4},
    {SDL_SCANCODE_F5, NamedKey::f5},         {SDL_SCANCODE_F6, NamedKey::f6},
    {SDL_SCANCODE_F7, NamedKey::f7},         {SDL_SCANCODE_F8, NamedKey::f8},
    {SDL_SCANCODE_F9, NamedKey::f9},         {SDL_SCANCODE_F10, NamedKey::f10},
    {SDL_SCANCODE_F11, NamedKey::f11},       {SDL_SCANCODE_F12, NamedKey::f12},
    {SDL_SCANCODE_HOME, NamedKey::home},     {SDL_SCANCODE_UP, NamedKey::up},
    {SDL_SCANCODE_PAGEUP, NamedKey::page_up}, {SDL_SCANCODE_LEFT, NamedKey::left},
    {SDL_SCANCODE_RIGHT, NamedKey::right},   {SDL_SCANCODE_END, NamedKey::end},
    {SDL_SCANCODE_DOWN, NamedKey::down},     {SDL_SCANCODE_PAGEDOWN, NamedKey::page_down},
    {SDL_SCANCODE_INSERT, NamedKey::insert}, {SDL_SCANCODE_DELETE, NamedKey::del},
    {SDL_SCANCODE_KP_7, NamedKey::pad_7},    {SDL_SCANCODE_KP_8, NamedKey::pad_8},
    {SDL_SCANCODE_KP_9, NamedKey::pad_9},    {SDL_SCANCODE_KP_4, NamedKey::pad_4},
    {SDL_SCANCODE_KP_5, NamedKey::pad_5},    {SDL_SCANCODE_KP_6, NamedKey::pad_6},
    {SDL_SCANCODE_KP_1, NamedKey::pad_1},    {SDL_SCANCODE_KP_2, NamedKey::pad_2},
    {SDL_SCANCODE_KP_3, NamedKey::pad_3},    {SDL_SCANCODE_KP_0, NamedKey::pad_0},
    {SDL_SCANCODE_KP_PERIOD, NamedKey::pad_point},
};
// clang-format on

}  // namespace

bool is_display_switch(const SDL_KeyboardEvent& key, Uint32 last_enter_press) {
    // Systems repeat a held key after at most a second, then many times a second.
    constexpr Uint32 kLongAfter = 2000;
    const bool new_press = !key.repeat || key.timestamp - last_enter_press > kLongAfter;
    return (key.keysym.mod & KMOD_ALT) && new_press &&
           (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER);
}

uint16_t key_from_press(const SDL_KeyboardEvent& key) {
    const Uint16 mod = key.keysym.mod;
    // Alt swallows every key that has no text of its own. AltGr, which SDL reports as right Alt,
    // only matters for its characters, which come as text.
    if (mod & KMOD_ALT) return 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0;
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return control_key(ControlKey::enter, ctrl, shift);
        case SDLK_ESCAPE: return control_key(ControlKey::escape, ctrl, shift);
        case SDLK_BACKSPACE: return control_key(ControlKey::backspace, ctrl, shift);
        case SDLK_TAB: return control_key(ControlKey::tab, ctrl, shift);
        default: break;
    }
    // SDL's key codes of the letters are the letters themselves.
    if (ctrl && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z) return ctrl_letter(char32_t(key.keysym.sym));
    // A keypad key that types its digit (Num Lock on, or off with Shift) queues it from its text,
    // so the press itself must queue nothing: one press, one key.
    const bool digits = ((mod & KMOD_NUM) != 0) != shift;
    for (const ScanCode& entry : kScanCodes)
        if (entry.scancode == key.keysym.scancode)
            return is_keypad(entry.key) && digits ? 0 : extended_key(entry.key, ctrl, shift);
    return 0;  // a character key (its text follows), a modifier, F10, or a key without a code
}

std::vector<uint16_t> keys_from_text(const char* utf8, Uint16 mod, bool right_alt_is_altgr) {
    std::vector<uint16_t> keys;
    // Keys pressed with Alt held queue nothing. On layouts with AltGr the right Alt key is no
    // Alt: it types the layout's third characters ("@" and "\" on a German keyboard), which count.
    if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !right_alt_is_altgr)) return keys;
    const std::string_view text(utf8);
    for (size_t pos = 0; pos < text.size();) {
        char32_t c;
        if (!next_utf8(text, pos, c)) {
            ++pos;
            continue;
        }
        const int code = cp437_from_unicode(c);
        if (code > 0 && code != 127) keys.push_back(static_cast<uint16_t>(code));
    }
    return keys;
}

}  // namespace screen
