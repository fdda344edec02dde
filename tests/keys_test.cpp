// keys_test.cpp -- the key queue, and the translation of SDL and browser input into key codes.
// (The terminal's, which reads POSIX descriptors, is in terminal_keys_test.cpp.)
#include "screen/sdl/keys.h"
#include "headless_fixture.h"
#include "screen/web/keys.h"

using namespace screen;

using KeyQueueTest = Headless;

// The queue holds fifteen keys. When it is full a new press is still accepted, at the cost of the
// key that has waited longest.
TEST_F(KeyQueueTest, ASixteenthKeyPushesTheOldestOut) {
    // Presses "a" (i = 1) to "p" (i = 16) with no poll in between, so the last press meets a queue
    // of fifteen.
    for (int i = 1; i <= 16; ++i) headless::press(std::string(1, char('a' + i - 1)));
    // Starts at 2 because "a" is the key that was lost: fifteen polls give "b" to "p" in the order
    // they were pressed.
    for (int i = 2; i <= 16; ++i) EXPECT_EQ(poll_key(), std::string(1, char('a' + i - 1)));
    // An empty string is how a poll reports that no key is queued; it never blocks for one.
    EXPECT_EQ(poll_key(), "");
}

TEST_F(KeyQueueTest, ExtendedKeysArriveAsTwoCharacters) {
    // The hex escape ends at H, which is no hex digit, so this is the byte 0xFF followed by 'H'.
    // 'H' is 72, the number that stands for Up in the tables below.
    headless::press("\xFFH");
    // A single poll returns both characters: an extended key is one entry of the queue, not two.
    EXPECT_EQ(poll_key(), "\xFFH");
}

// What ends a wait is a mark set by a press and cleared by a poll, not the mere presence of a
// queued key. Nothing has polled since this press, so the mark is still set.
TEST_F(KeyQueueTest, AKeyThatCameSinceTheLastPollEndsTheWaitAtOnceAndStaysQueued) {
    headless::press("\x1b");
    bool waited = false;
    // The callback runs only when wait_key finds no mark and really has to wait, so the flag tells
    // an immediate return from a real wait.
    headless::on_key_wait([&] { waited = true; });
    wait_key();
    EXPECT_FALSE(waited);
    // The wait took nothing from the queue; only a poll removes a key.
    EXPECT_EQ(poll_key(), "\x1b");
}

TEST_F(KeyQueueTest, AKeyQueuedBeforeThePollDoesNotEndTheWaitButTheNextOneDoes) {
    headless::press("a");
    headless::press("b");
    EXPECT_EQ(poll_key(), "a");  // clears the mark; "b" stays queued
    bool waited = false;
    // Stands in for a user who types during the wait. The press has to come from in here, since
    // the test's own thread is inside wait_key by then.
    headless::on_key_wait([&] {
        waited = true;
        headless::press("c");
    });
    wait_key();
    EXPECT_TRUE(waited) << "the wait ended on the key queued before the poll";
    // "b" comes out ahead of "c" although "c" ended the wait: the order of the queue does not
    // depend on the mark.
    EXPECT_EQ(poll_key(), "b");
    EXPECT_EQ(poll_key(), "c");
}

TEST_F(KeyQueueTest, TwoWaitsInARowNeedTwoKeys) {
    std::vector<std::string> keys = {"x", "y"};
    size_t given = 0;
    // Hands out one key for each real wait. The assertion comes before the indexing and leaves the
    // lambda when it fails, so a third wait cannot read past the end of keys.
    headless::on_key_wait([&] {
        ASSERT_LT(given, keys.size()) << "a third wait";
        headless::press(keys[given++]);
    });
    wait_key();
    EXPECT_EQ(given, 1u);
    // There was no poll since the first wait, so that wait must have cleared the mark itself. Had
    // it left the mark set, this call would return at once and given would stay at 1.
    wait_key();
    EXPECT_EQ(given, 2u);
    // Both keys are still there, in order, since neither wait removed one.
    EXPECT_EQ(poll_key(), "x");
    EXPECT_EQ(poll_key(), "y");
}

TEST_F(KeyQueueTest, ASleepLeavesPendingKeysAndTheirMarkAlone) {
    headless::press("q");
    sleep_ms(10);
    // The full 10 ms are counted although "q" was already pending: a queued key does not cut a
    // sleep short.
    EXPECT_EQ(headless::slept_ms(), 10);
    bool waited = false;
    headless::on_key_wait([&] { waited = true; });
    wait_key();  // the mark is still set
    EXPECT_FALSE(waited);
    EXPECT_EQ(poll_key(), "q");
}

TEST_F(KeyQueueTest, AWaitForAKeyThatNeverComesFailsTheTestInsteadOfHanging) {
    // No callback is installed here, so no key could ever arrive. The exception replaces an
    // endless block, and in a test that doesn't expect it GoogleTest reports it as a failure.
    EXPECT_THROW(wait_key(), std::logic_error);
}

namespace {

// Builds a key-down event as SDL would deliver it. Key, scancode and modifiers are set
// independently, so the caller must pass a matching pair and include a modifier key's own bit
// where SDL would.
SDL_KeyboardEvent press(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
    // Zeroed first, so the fields not set below have a known value; the timestamp stays 0 until
    // the display switch test fills it in.
    SDL_KeyboardEvent e{};
    e.type = SDL_KEYDOWN;
    e.state = SDL_PRESSED;
    e.repeat = repeat;
    e.keysym.sym = sym;
    e.keysym.scancode = scancode;
    e.keysym.mod = mod;
    return e;
}

}  // namespace

TEST(SdlKeys, PressesWithoutTextQueueTheirCodes) {
    struct Case {
        const char* name;
        SDL_KeyboardEvent event;
        // 0 means that the press queues nothing. Extended keys carry kExtended over their number,
        // and Ctrl with a letter gives its place in the alphabet: A is 1, Z is 26.
        uint16_t key;
    };
    // On the keypad, Shift reverses Num Lock. With neither or both, keypad 8 is Up (72); with just
    // one of them it types a digit. The digit then arrives as text, so the press must give 0 or
    // the key would be queued twice.
    const Case cases[] = {
        {"Enter", press(SDLK_RETURN, SDL_SCANCODE_RETURN), 13},
        {"keypad Enter", press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), 13},
        {"Escape", press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), 27},
        {"Backspace", press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), 8},
        {"Tab", press(SDLK_TAB, SDL_SCANCODE_TAB), 9},
        {"Ctrl+A", press(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), 1},
        {"Ctrl+Z", press(SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL), 26},
        {"Up", press(SDLK_UP, SDL_SCANCODE_UP), kExtended | 72},
        {"Down", press(SDLK_DOWN, SDL_SCANCODE_DOWN), kExtended | 80},
        {"F1", press(SDLK_F1, SDL_SCANCODE_F1), kExtended | 59},
        {"Shift+F1", press(SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT), kExtended | 84},
        {"F12", press(SDLK_F12, SDL_SCANCODE_F12), kExtended | 134},
        {"Delete", press(SDLK_DELETE, SDL_SCANCODE_DELETE), kExtended | 83},
        {"keypad 8 without Num Lock", press(SDLK_KP_8, SDL_SCANCODE_KP_8), kExtended | 72},
        {"Shift+keypad 8 with Num Lock", press(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_LSHIFT | KMOD_NUM), kExtended | 72},
        {"Ctrl+keypad 4 without Num Lock", press(SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_LCTRL), kExtended | 115},
        {"key repeat", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, true), kExtended | 72},
        // Nothing for these:
        {"F10", press(SDLK_F10, SDL_SCANCODE_F10), 0},
        {"Shift alone", press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), 0},
        {"Caps Lock", press(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), 0},
        {"Alt+Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_LALT), 0},
        {"Alt+Escape", press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT), 0},
        {"Alt+F4", press(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT), 0},
        {"a letter (its text follows)", press(SDLK_a, SDL_SCANCODE_A), 0},
        {"keypad 8 with Num Lock (its text follows)", press(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM), 0},
        {"Shift+keypad 8 without Num Lock (its text follows)", press(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_LSHIFT), 0},
        {"Shift+keypad point without Num Lock (its text follows)",
         press(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_RSHIFT), 0},
        {"right Alt+Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_RALT), 0},
        // AltGr on Windows holds left Ctrl too: AltGr+Q types "@" as text, and is no Ctrl+Q.
        {"AltGr+Q on Windows (its text follows)", press(SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(key_from_press(c.event), c.key) << c.name;
}

// A press at `at` ms, the previous press of that Enter having come at `last`.
struct SwitchCase {
    const char* name;
    SDL_KeyboardEvent event;
    // Milliseconds in unsigned 32 bits, so a difference holds across the wrap of the clock: 3000 -
    // 0xFFFFFF00 comes to 3256.
    Uint32 at, last;
    bool switches;
};

TEST(SdlKeys, AltEnterSwitchesTheDisplayOncePerPressAndIsNoKey) {
    // A press that is no repeat switches however soon it comes, even 100 ms after the last. A
    // repeat switches only after a long gap: 2000 ms is still a held key, 3256 ms and 4000 ms are
    // new presses. In the later-repeat row `last` is just 40 ms back, as it is when repeats move
    // it along too.
    const SwitchCase cases[] = {
        {"Alt+Enter", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), 5000, 0, true},
        {"right Alt+keypad Enter", press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT), 5000, 0, true},
        {"pressed again soon after", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), 5100, 5000, true},
        {"held: the first repeat", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true), 6000, 5000, false},
        {"held: a later repeat", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true), 9040, 9000, false},
        {"a repeat two seconds after the last press", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true), 7000,
         5000, false},
        // The release of the last press never came: the system takes the new press for a repeat.
        {"a repeat long after the last press", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true), 9000, 5000,
         true},
        {"the clock wrapped", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true), 3000, 0xFFFFFF00u, true},
        {"Enter without Alt", press(SDLK_RETURN, SDL_SCANCODE_RETURN), 5000, 0, false},
        {"Alt+Space", press(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LALT), 5000, 0, false},
    };
    // Takes a copy, because the table is const and the timestamp has to be written into the event.
    for (SwitchCase c : cases) {
        c.event.timestamp = c.at;
        EXPECT_EQ(is_display_switch(c.event, c.last), c.switches) << c.name;
    }
    // The same press must not also queue Enter's 13, or switching the display would act as a
    // keystroke in the program.
    EXPECT_EQ(key_from_press(press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)), 0);
}

TEST(SdlKeys, TextBecomesCodePage437Characters) {
    constexpr bool kAltGr = true, kPlainAlt = false;  // what this layout's right Alt is
    struct Case {
        const char* text;
        Uint16 mod;
        bool right_alt_is_altgr;
        // One code for each character that counts, in the order of the text; empty when the
        // modifiers or the code page rule it out.
        std::vector<uint16_t> keys;
    };
    // The same modifier can give opposite results: right Alt keeps "@" where it is AltGr and drops
    // "+" where it is a plain Alt. Left Alt drops the text in both cases, with or without Ctrl.
    const Case cases[] = {
        {"+", KMOD_LSHIFT, kAltGr, {43}},
        {"-", KMOD_NONE, kAltGr, {45}},
        {"a", KMOD_NONE, kAltGr, {'a'}},
        {"ä", KMOD_NONE, kAltGr, {132}},
        {"ß", KMOD_NONE, kAltGr, {225}},
        {"é", KMOD_NONE, kAltGr, {130}},    // from a dead key and a letter
        {"8", KMOD_LSHIFT, kAltGr, {'8'}},  // Shift+keypad 8 without Num Lock
        {"@", KMOD_RALT, kAltGr, {64}},     // AltGr characters count
        {"\\", KMOD_RALT, kAltGr, {92}},
        {"€", KMOD_RALT, kAltGr, {}},  // AltGr+E: not in the code page
        {"x", KMOD_LALT, kAltGr, {}},  // with Alt held: nothing
        {"x", KMOD_LALT, kPlainAlt, {}},
        {"+", KMOD_RALT, kPlainAlt, {}},  // right Alt is an Alt like the left one
        {"+", KMOD_RALT | KMOD_LSHIFT, kPlainAlt, {}},
        {"+", KMOD_LSHIFT, kPlainAlt, {43}},
        {"€", KMOD_NONE, kAltGr, {}},  // not in the code page
        {"ab", KMOD_NONE, kAltGr, {'a', 'b'}},
        // Windows sends AltGr as left Ctrl plus right Alt: its characters count all the same.
        {"@", KMOD_LCTRL | KMOD_RALT, kAltGr, {64}},
        {"\\", KMOD_LCTRL | KMOD_RALT, kAltGr, {92}},
        {"{", KMOD_LCTRL | KMOD_RALT, kAltGr, {123}},
        {"x", KMOD_LCTRL | KMOD_LALT, kAltGr, {}},  // Ctrl+Alt on the left is no AltGr
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_from_text(c.text, c.mod, c.right_alt_is_altgr), c.keys)
            << c.text << " with mod " << c.mod << (c.right_alt_is_altgr ? ", AltGr" : ", plain Alt");
}

// The browser's keys queue what the same keys queue on the desktop: the rows mirror the SDL ones.
TEST(WebKeys, PressesBecomeTheDesktopsCodes) {
    struct Case {
        const char* name;
        // `code` names the physical key and `key` what it produces, and both are needed. Numpad8
        // arrives with "ArrowUp" or "8" depending on Num Lock, while Minus gives "-" on one layout
        // and "ß" on another.
        std::string_view code, key;
        unsigned modifiers;
        // A list, as for SDL text, since here a single press covers both steps: "a" gives its
        // character at once, where the SDL press gives 0 and leaves it to the text that follows.
        std::vector<uint16_t> keys;
    };
    // Ctrl changes some codes: Enter goes from 13 to 10, Backspace from 8 to 127. Alt alone
    // silences a key, but with kWebAltGraph set the Ctrl and Alt bits beside it are ignored, so
    // AltGr+Q still gives 64 for "@".
    const Case cases[] = {
        {"Enter", "Enter", "Enter", 0, {13}},
        {"keypad Enter", "NumpadEnter", "Enter", 0, {13}},
        {"Ctrl+Enter", "Enter", "Enter", kWebCtrl, {10}},
        {"Escape", "Escape", "Escape", 0, {27}},
        {"Backspace", "Backspace", "Backspace", 0, {8}},
        {"Ctrl+Backspace", "Backspace", "Backspace", kWebCtrl, {127}},
        {"Tab", "Tab", "Tab", 0, {9}},
        {"Shift+Tab", "Tab", "Tab", kWebShift, {kExtended | 15}},
        {"Ctrl+A", "KeyA", "a", kWebCtrl, {1}},
        {"Ctrl+Shift+Z", "KeyZ", "Z", kWebCtrl | kWebShift, {26}},
        {"Up", "ArrowUp", "ArrowUp", 0, {kExtended | 72}},
        {"Down", "ArrowDown", "ArrowDown", 0, {kExtended | 80}},
        {"F1", "F1", "F1", 0, {kExtended | 59}},
        {"Shift+F1", "F1", "F1", kWebShift, {kExtended | 84}},
        {"Ctrl+F1", "F1", "F1", kWebCtrl, {kExtended | 94}},
        {"F12", "F12", "F12", 0, {kExtended | 134}},
        {"Delete", "Delete", "Delete", 0, {kExtended | 83}},
        {"keypad 8 without Num Lock", "Numpad8", "ArrowUp", 0, {kExtended | 72}},
        {"Ctrl+keypad 4 without Num Lock", "Numpad4", "ArrowLeft", kWebCtrl, {kExtended | 115}},
        {"keypad 5 without Num Lock", "Numpad5", "Clear", 0, {kExtended | 76}},
        {"keypad 8 with Num Lock", "Numpad8", "8", 0, {'8'}},
        {"keypad point with Num Lock", "NumpadDecimal", ",", 0, {','}},
        {"F10", "F10", "F10", 0, {}},
        {"Shift alone", "ShiftLeft", "Shift", kWebShift, {}},
        {"Caps Lock", "CapsLock", "CapsLock", 0, {}},
        {"a dead key", "BracketEqual", "Dead", 0, {}},
        {"Alt+Up", "ArrowUp", "ArrowUp", kWebAlt, {}},
        {"Alt+Escape", "Escape", "Escape", kWebAlt, {}},
        {"Alt+x", "KeyX", "x", kWebAlt, {}},
        {"+ on a US layout", "Equal", "+", kWebShift, {43}},
        {"+ on a German layout", "BracketRight", "+", 0, {43}},
        {"-", "Minus", "-", 0, {45}},
        {"a", "KeyA", "a", 0, {'a'}},
        {"ä", "Quote", "ä", 0, {132}},
        {"ß", "Minus", "ß", 0, {225}},
        {"AltGr+Q on a German layout", "KeyQ", "@", kWebAltGraph | kWebCtrl | kWebAlt, {64}},
        {"AltGr+E: not in the code page", "KeyE", "€", kWebAltGraph, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_from_web_press(c.code, c.key, c.modifiers), c.keys) << c.name;
}
