// keys.cpp -- bytes from a terminal turned into the game's key codes.
#include "screen/terminal/keys.h"

#include <string_view>

#include "screen/cp437.h"
#include "screen/key_table.h"
#include "screen/record.h"

namespace screen {

namespace {

struct Sequence {
    std::string_view text;  // what follows the Escape
    NamedKey key;
};

// The sequences of xterm and the Linux console for the keys of the shared table (key_table.h),
// both the cursor keys' normal and application forms. Their codes are the table's, as on the
// desktop and in the browser; F10 is there too and gives nothing.
// clang-format off
constexpr Sequence kSequences[] = {
    {"[A", NamedKey::up},       {"OA", NamedKey::up},      {"[B", NamedKey::down},     {"OB", NamedKey::down},
    {"[C", NamedKey::right},    {"OC", NamedKey::right},   {"[D", NamedKey::left},     {"OD", NamedKey::left},
    {"[H", NamedKey::home},     {"OH", NamedKey::home},    {"[1~", NamedKey::home},    {"[F", NamedKey::end},
    {"OF", NamedKey::end},      {"[4~", NamedKey::end},    {"[2~", NamedKey::insert},  {"[3~", NamedKey::del},
    {"[5~", NamedKey::page_up}, {"[6~", NamedKey::page_down},
    {"OP", NamedKey::f1},       {"OQ", NamedKey::f2},      {"OR", NamedKey::f3},       {"OS", NamedKey::f4},
    {"[15~", NamedKey::f5},     {"[17~", NamedKey::f6},    {"[18~", NamedKey::f7},     {"[19~", NamedKey::f8},
    {"[20~", NamedKey::f9},     {"[21~", NamedKey::f10},   {"[23~", NamedKey::f11},    {"[24~", NamedKey::f12},
};
// clang-format on
// Shift+Tab, which a terminal sends as a sequence of its own.
constexpr std::string_view kBackTab = "[Z";

bool sequence_complete(const std::string& s) {
    // s starts with Escape. "ESC [ ... final" or "ESC O x".
    if (s.size() < 2) return false;
    if (s[1] == 'O') return s.size() >= 3;
    if (s[1] != '[') return true;  // Alt with a key: complete at once
    if (s.size() < 3) return false;
    const auto last = static_cast<unsigned char>(s.back());
    return last >= 0x40 && last <= 0x7E;
}

}  // namespace

void TerminalKeys::finish_sequence(std::vector<uint16_t>& keys) {
    const std::string_view rest = std::string_view(pending_).substr(1);
    if (rest == kBackTab) keys.push_back(control_key(ControlKey::tab, false, true));
    for (const Sequence& seq : kSequences)
        if (seq.text == rest) {
            if (const uint16_t key = extended_key(seq.key, false, false)) keys.push_back(key);
            break;
        }
    // Anything else, Alt with a key among it, gives nothing.
    pending_.clear();
}

void TerminalKeys::feed(const char* bytes, size_t length, std::vector<uint16_t>& keys) {
    for (size_t i = 0; i < length; ++i) {
        const char ch = bytes[i];
        // A broken UTF-8 character (a Latin-1 terminal's "ä", say) must not swallow the keys after it.
        if (!pending_.empty() && pending_[0] != '\x1b' && (static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            pending_.clear();
        if (!pending_.empty() && pending_[0] == '\x1b') {
            pending_.push_back(ch);
            if (pending_.size() > 8) pending_.clear();  // no sequence is that long: drop it
            else if (sequence_complete(pending_)) finish_sequence(keys);
            continue;
        }
        if (!pending_.empty()) {  // inside a UTF-8 character
            pending_.push_back(ch);
            if (static_cast<int>(pending_.size()) < utf8_length(static_cast<unsigned char>(pending_[0]))) continue;
            size_t pos = 0;
            char32_t c;
            if (next_utf8(pending_, pos, c)) {
                const int code = cp437_from_unicode(c);
                if (code > 0) keys.push_back(static_cast<uint16_t>(code));
            }
            pending_.clear();
            continue;
        }
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 0x1b || utf8_length(byte) > 1) {
            pending_.push_back(ch);
        } else if (byte == '\n' || byte == '\r') {
            keys.push_back(control_key(ControlKey::enter, false, false));
        } else if (byte == 0x7f) {
            keys.push_back(control_key(ControlKey::backspace, false, false));  // the Backspace key of most terminals
        } else if (byte != 0 && byte < 0x80) {
            keys.push_back(byte);
        }
    }
}

void TerminalKeys::flush(std::vector<uint16_t>& keys) {
    if (pending_ == "\x1b") keys.push_back(control_key(ControlKey::escape, false, false));
    pending_.clear();
}

void TerminalKeys::take(const std::string& bytes, bool input_open, std::vector<uint16_t>& keys) {
    feed(bytes.data(), bytes.size(), keys);
    if (bytes.empty() || !input_open) flush(keys);
}

}  // namespace screen
