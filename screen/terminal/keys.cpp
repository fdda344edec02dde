// keys.cpp -- bytes from a terminal turned into the game's key codes.
#include "screen/terminal/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <string_view>

#include "screen/cp437.h"
#include "screen/record.h"

namespace screen {

namespace {

struct Sequence {
    std::string_view text;  // what follows the Escape
    uint8_t code;           // the extended code; 0 for a key that gives nothing (F10)
};

constexpr Sequence kSequences[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},  {"[H", 71},    {"[F", 79},    {"OA", 72},   {"OB", 80},
    {"OC", 77},   {"OD", 75},   {"OH", 71},   {"OF", 79},  {"[1~", 71},   {"[4~", 79},   {"[2~", 82},  {"[3~", 83},
    {"[5~", 73},  {"[6~", 81},  {"OP", 59},   {"OQ", 60},  {"OR", 61},    {"OS", 62},    {"[15~", 63}, {"[17~", 64},
    {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 0}, {"[23~", 133}, {"[24~", 134}, {"[Z", 15},
};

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
    for (const Sequence& seq : kSequences)
        if (seq.text == rest) {
            if (seq.code) keys.push_back(static_cast<uint16_t>(kExtended | seq.code));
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
            keys.push_back(13);
        } else if (byte == 0x7f) {
            keys.push_back(8);  // the Backspace key of most terminals
        } else if (byte != 0 && byte < 0x80) {
            keys.push_back(byte);
        }
    }
}

void TerminalKeys::flush(std::vector<uint16_t>& keys) {
    if (pending_ == "\x1b") keys.push_back(27);
    pending_.clear();
}

bool TerminalKeys::read(int fd, int timeout_ms, std::vector<uint16_t>& keys) {
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR) return true;
        flush(keys);
        return false;
    }
    if (ready == 0) {
        if (pending()) flush(keys);  // nothing followed the Escape: it was the Escape key
        return true;
    }
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        feed(buffer, static_cast<size_t>(n), keys);
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // The input has ended (a pipe closed, the terminal gone): an Escape typed last is a key too.
    flush(keys);
    return false;
}

}  // namespace screen
