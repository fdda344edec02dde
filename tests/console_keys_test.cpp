// console_keys_test.cpp -- keys from a Windows console's input records, through the terminal's
// reader, to the game's key codes: the same codes whether the console sends escape sequences or
// bare key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/key_table.h"
#include "screen/record.h"
#include "screen/terminal/console_keys.h"
#include "screen/terminal/keys.h"

using namespace screen;

namespace {

// Cases fill this by position, so the order of the fields matters: shift comes before alt and
// ctrl, which a case may leave off. The character is a single UTF-16 unit, and 0 where the key
// brings none.
struct Press {
    char16_t character;
    uint16_t virtual_key;
    bool shift;
    bool alt = false;
    bool ctrl = false;
};

// All presses go into one byte string before the parser sees any, so a sequence spread over
// several of them, such as Escape, [ and A, reaches it in one piece. A new parser for each call
// keeps one case's leftovers out of the next.
std::vector<uint16_t> keys_from(const std::vector<Press>& presses) {
    std::string bytes;
    for (const Press& p : presses) append_console_key(bytes, p.character, p.virtual_key, p.shift, p.alt, p.ctrl);
    TerminalKeys parser;
    std::vector<uint16_t> keys;
    parser.take(bytes, true, keys);
    parser.take("", true, keys);  // the wait after them passes quietly
    return keys;
}

}  // namespace

TEST(ConsoleKeysTest, EveryConsoleGivesTheGameTheSameKeys) {
    // The flags are control, then shift, so this is Tab with Shift alone.
    const uint16_t back_tab = control_key(ControlKey::tab, false, true);
    // An empty list of keys demands that nothing is queued. Characters are expected in code page
    // 437: ä goes in as 0xE4 and must come out as 132.
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<uint16_t> keys;
    } const cases[] = {
        {"+ (Shift and =)", {{0, 0x10, true}, {u'+', 0xBB, true}}, {43}},
        {"Enter", {{u'\r', 0x0D, false}}, {13}},
        {"Backspace", {{0x08, 0x08, false}}, {8}},
        {"ä", {{0xE4, 0xDE, false}}, {132}},
        {"Escape as a character", {{0x1B, 0x1B, false}}, {27}},
        {"Escape as a bare key code", {{0, 0x1B, false}}, {27}},
        {"up as a sequence of characters", {{0x1B, 0, false}, {u'[', 0, false}, {u'A', 0, false}}, {kExtended | 72}},
        {"up as a bare key code", {{0, 0x26, false}}, {kExtended | 72}},
        {"Delete, Page Down, F1",
         {{0, 0x2E, false}, {0, 0x22, false}, {0, 0x70, false}},
         {kExtended | 83, kExtended | 81, kExtended | 59}},
        {"F10 gives nothing", {{0, 0x79, false}}, {}},
        {"Shift+Tab", {{u'\t', 0x09, true}}, {back_tab}},
        {"Tab", {{u'\t', 0x09, false}}, {9}},
        {"Alt with a key, or with a sequence, gives nothing; AltGr's @ (Ctrl with Alt) is a key",
         {{u'x', 0x58, false, true},
          {0x1B, 0, false, true},
          {u'[', 0, false, true},
          {u'A', 0, false, true},
          {u'@', 0x51, false, true, true}},
         {'@'}},
        {"modifiers alone", {{0, 0x10, true}, {0, 0x11, false}, {0, 0x12, false}}, {}},
        {"half of a character beyond the first plane",
         {{0xD83D, 0, false}, {0xDE00, 0, false}, {u'x', 0x58, false}},
         {'x'}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_from(c.presses), c.keys) << c.what;
}
