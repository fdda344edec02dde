// keys_fuzz.cpp -- any key and text events, and any terminal bytes, through the key translation
// and into the key queue of the headless screen.
//
// Each input is read twice:
//   as the bytes a terminal sends, fed to one parser whole and to another a byte at a time;
//   as SDL events, one record after the other: a tag byte, then for an even tag a key press
//   (sym: 4 bytes, scan code: 2, modifiers: 2, repeat: 1, ms since the event before: 2) and for
//   an odd one a text event
//   (modifiers: 2, length mod 32: 1, then the text; SDL's texts hold at most 31 bytes).
// Every key produced goes into the queue, which must hand back the newest 15 in order.
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "screen/headless/display.h"
#include "screen/record.h"
#include "screen/screen.h"
#include "screen/sdl/keys.h"
#include "screen/terminal/keys.h"

namespace {

using screen::kExtended;

// A character 1..255, or an extended key with a code 1..255.
bool valid_key(uint16_t key) {
    const uint16_t code = key & 0xFF;
    return code != 0 && (key & ~0xFF) == ((key & kExtended) ? kExtended : 0);
}

// The key as poll_key returns it.
std::string poll_form(uint16_t key) {
    if (key & kExtended) return {'\xFF', static_cast<char>(key & 0xFF)};
    return std::string(1, static_cast<char>(key));
}

struct Input {
    const uint8_t* data;
    size_t size;
    uint32_t take(int bytes) {  // little-endian; 0 for bytes past the end
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t byte = size > 0 ? (--size, *data++) : 0;
            value |= byte << (8 * i);
        }
        return value;
    }
};

void terminal_keys(const uint8_t* data, size_t size, std::vector<uint16_t>& keys) {
    const char* bytes = reinterpret_cast<const char*>(data);
    screen::TerminalKeys whole;
    std::vector<uint16_t> whole_keys;
    whole.feed(bytes, size, whole_keys);
    whole.flush(whole_keys);

    screen::TerminalKeys single;
    for (size_t i = 0; i < size; ++i) {
        const bool idle = !single.pending();
        const size_t before = keys.size();
        single.feed(bytes + i, 1, keys);
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!idle) continue;
        // Outside a sequence or character, a plain byte is its own key at once.
        const size_t produced = keys.size() - before;
        if (byte >= 0x20 && byte < 0x7F) FUZZ_CHECK(produced == 1 && keys.back() == byte);
        if (byte == '\r' || byte == '\n') FUZZ_CHECK(produced == 1 && keys.back() == 13);
        if (byte == 0x1B) FUZZ_CHECK(produced == 0 && single.pending());
    }
    single.flush(keys);
    FUZZ_CHECK(!single.pending());
    // How the bytes are split across reads makes no difference.
    FUZZ_CHECK(whole_keys == keys);
}

void sdl_keys(Input in, std::vector<uint16_t>& keys) {
    Uint32 now = 0, enter_pressed_at = 0;
    while (in.size > 0) {
        if (in.take(1) % 2 == 0) {
            SDL_KeyboardEvent press{};
            press.type = SDL_KEYDOWN;
            press.state = SDL_PRESSED;
            press.keysym.sym = static_cast<SDL_Keycode>(in.take(4));
            press.keysym.scancode = static_cast<SDL_Scancode>(in.take(2) % SDL_NUM_SCANCODES);
            press.keysym.mod = static_cast<Uint16>(in.take(2));
            press.repeat = in.take(1) & 1;
            now += in.take(2);
            press.timestamp = now;
            const bool enter = press.keysym.sym == SDLK_RETURN || press.keysym.sym == SDLK_KP_ENTER;
            const bool alt_enter = (press.keysym.mod & KMOD_ALT) && enter;
            // A repeat switches only when it comes long after the last Enter: its press was lost.
            const bool long_after = now - enter_pressed_at > 2000;
            const bool display_switch = screen::is_display_switch(press, enter_pressed_at);
            FUZZ_CHECK(display_switch == (alt_enter && (!press.repeat || long_after)));
            if (enter) enter_pressed_at = now;  // as the display's thread keeps it
            const uint16_t key = screen::key_from_press(press);
            if (alt_enter) FUZZ_CHECK(key == 0);  // a held Alt+Enter repeats as nothing either
            if (display_switch) continue;         // as the display's thread does
            if (key) {
                FUZZ_CHECK(valid_key(key));
                keys.push_back(key);
            }
        } else {
            const auto mod = static_cast<Uint16>(in.take(2));
            const bool right_alt_is_altgr = in.take(1) & 1;
            char text[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
            const size_t length = std::min<size_t>(in.take(1) % SDL_TEXTINPUTEVENT_TEXT_SIZE, in.size);
            std::memcpy(text, in.data, length);
            in.data += length, in.size -= length;
            const std::vector<uint16_t> typed = screen::keys_from_text(text, mod, right_alt_is_altgr);
            if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !right_alt_is_altgr)) FUZZ_CHECK(typed.empty());
            FUZZ_CHECK(typed.size() <= std::strlen(text));
            for (uint16_t key : typed) {
                FUZZ_CHECK(valid_key(key) && !(key & kExtended) && key != 127);
                keys.push_back(key);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    open_screen_for_fuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    while (!screen::poll_key().empty()) {
    }

    std::vector<uint16_t> keys;
    terminal_keys(data, size, keys);
    sdl_keys(Input{data, size}, keys);
    for (uint16_t key : keys) {
        FUZZ_CHECK(valid_key(key));
        screen::headless::press(poll_form(key));
    }

    // The queue keeps the newest 15 and hands them out oldest first.
    const size_t kept = std::min<size_t>(keys.size(), screen::KeyQueue::kCapacity);
    for (size_t i = keys.size() - kept; i < keys.size(); ++i) FUZZ_CHECK(screen::poll_key() == poll_form(keys[i]));
    FUZZ_CHECK(screen::poll_key().empty());
    return 0;
}
