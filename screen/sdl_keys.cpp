// sdl_keys.cpp -- SDL key and text events turned into the game's key codes.
//
// Characters come from SDL's text input, so the keyboard layout, Shift and AltGr are applied
// (xdotool's "plus", for one, arrives as Shift+"=" with the text "+"). SDL gives no text for
// Enter, Escape, Backspace, Tab and Ctrl+letter, so those are taken from the key press, and so are
// the keys that yield no character at all, which arrive as extended keys with the scan codes the
// PC BIOS gives them.
#include "screen/sdl_keys.h"

#include "screen/cp437.h"

namespace screen {

namespace {

struct ScanCode {
    SDL_Scancode key;
    uint8_t plain, shift, ctrl;  // 0: nothing
};

// BIOS enhanced keyboard codes. F10 is left out on purpose: it gives nothing.
constexpr ScanCode kScanCodes[] = {
    {SDL_SCANCODE_F1, 59, 84, 94},      {SDL_SCANCODE_F2, 60, 85, 95},
    {SDL_SCANCODE_F3, 61, 86, 96},      {SDL_SCANCODE_F4, 62, 87, 97},
    {SDL_SCANCODE_F5, 63, 88, 98},      {SDL_SCANCODE_F6, 64, 89, 99},
    {SDL_SCANCODE_F7, 65, 90, 100},     {SDL_SCANCODE_F8, 66, 91, 101},
    {SDL_SCANCODE_F9, 67, 92, 102},     {SDL_SCANCODE_F11, 133, 135, 137},
    {SDL_SCANCODE_F12, 134, 136, 138},  {SDL_SCANCODE_HOME, 71, 71, 119},
    {SDL_SCANCODE_UP, 72, 72, 141},     {SDL_SCANCODE_PAGEUP, 73, 73, 132},
    {SDL_SCANCODE_LEFT, 75, 75, 115},   {SDL_SCANCODE_RIGHT, 77, 77, 116},
    {SDL_SCANCODE_END, 79, 79, 117},    {SDL_SCANCODE_DOWN, 80, 80, 145},
    {SDL_SCANCODE_PAGEDOWN, 81, 81, 118}, {SDL_SCANCODE_INSERT, 82, 82, 146},
    {SDL_SCANCODE_DELETE, 83, 83, 147},
};

// The keypad's digits and point are characters with Num Lock on and movement keys without it;
// Shift turns either way round, as on the PC.
constexpr ScanCode kKeypad[] = {
    {SDL_SCANCODE_KP_7, 71, 71, 119},  {SDL_SCANCODE_KP_8, 72, 72, 141},
    {SDL_SCANCODE_KP_9, 73, 73, 132},  {SDL_SCANCODE_KP_4, 75, 75, 115},
    {SDL_SCANCODE_KP_5, 76, 76, 143},  {SDL_SCANCODE_KP_6, 77, 77, 116},
    {SDL_SCANCODE_KP_1, 79, 79, 117},  {SDL_SCANCODE_KP_2, 80, 80, 145},
    {SDL_SCANCODE_KP_3, 81, 81, 118},  {SDL_SCANCODE_KP_0, 82, 82, 146},
    {SDL_SCANCODE_KP_PERIOD, 83, 83, 147},
};

uint16_t extended(const ScanCode& entry, Uint16 mod) {
    const uint8_t code = (mod & KMOD_CTRL) ? entry.ctrl : (mod & KMOD_SHIFT) ? entry.shift : entry.plain;
    return code ? static_cast<uint16_t>(kExtended | code) : 0;
}

}  // namespace

bool is_display_switch(const SDL_KeyboardEvent& key) {
    return (key.keysym.mod & KMOD_ALT) && !key.repeat &&
           (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER);
}

uint16_t key_from_press(const SDL_KeyboardEvent& key) {
    const Uint16 mod = key.keysym.mod;
    // Alt swallows every key that has no text of its own. AltGr, which SDL reports as right Alt,
    // only matters for its characters, which come as text.
    if (mod & KMOD_ALT) return 0;
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return (mod & KMOD_CTRL) ? 10 : 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_BACKSPACE: return (mod & KMOD_CTRL) ? 127 : 8;
        case SDLK_TAB: return (mod & KMOD_SHIFT) ? (kExtended | 15) : 9;
        default: break;
    }
    if ((mod & KMOD_CTRL) && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z)
        return static_cast<uint16_t>(key.keysym.sym - SDLK_a + 1);
    for (const ScanCode& entry : kScanCodes)
        if (entry.key == key.keysym.scancode) return extended(entry, mod);
    // A keypad key that types its digit (Num Lock on, or off with Shift) queues it from its text,
    // so the press itself must queue nothing: one press, one key.
    const bool digits = ((mod & KMOD_NUM) != 0) != ((mod & KMOD_SHIFT) != 0);
    if (!digits)
        for (const ScanCode& entry : kKeypad)
            if (entry.key == key.keysym.scancode) return extended(entry, mod);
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
