// cp437.cpp -- code page 437, the character set of the game's font and of its key codes.
#include "screen/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace screen {

namespace {

// The Unicode character of each code from 128 to 255.
constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// The same pairs sorted by Unicode value, for the lookup the other way round.
constexpr auto kByUnicode = [] {
    std::array<std::pair<char32_t, uint8_t>, 128> table{};
    for (int i = 0; i < 128; ++i) table[i] = {kUpperHalf[i], static_cast<uint8_t>(128 + i)};
    // Pairs compare by their first member, and no Unicode value occurs twice in the table, so the
    // codes never decide the order.
    std::sort(table.begin(), table.end());
    return table;
}();

}  // namespace

// Codes below 128 stand for themselves, control codes included; the rest is a binary search.
// 0x00FC is the second entry of kUpperHalf, so it gives 129.
int cp437_from_unicode(char32_t c) {
    if (c < 128) return static_cast<int>(c);
    // The 0 is below every stored code (128 and up), so the search stops at the entry of c itself,
    // not behind it.
    auto it = std::lower_bound(kByUnicode.begin(), kByUnicode.end(), std::pair{c, uint8_t{0}});
    if (it != kByUnicode.end() && it->first == c) return it->second;
    return -1;
}

char32_t unicode_from_cp437(uint8_t code) { return code < 128 ? code : kUpperHalf[code - 128]; }

int utf8_length(unsigned char lead) {
    // A continuation byte (10xxxxxx) gives 0. Only the length bits are tested: 0xC0 or 0xF5 still
    // gets a length here, and next_utf8 turns it down by the decoded value.
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
}

// Six bits go into each byte after the first: 0xFC becomes 0xC3 0xBC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The caller must pass pos < text.size(), since the first byte is read before the length is
// checked.
bool next_utf8(std::string_view text, size_t& pos, char32_t& out) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    const int length = utf8_length(lead);
    if (length == 0 || pos + length > text.size()) return false;
    // The mask strips the length bits: 0x1F, 0x0F and 0x07 for two, three and four bytes. A single
    // byte is taken whole, as 0x7F >> 1 would drop its bit 6.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // 0xC0 0x80, for example, decodes to 0, below the 0x80 that two bytes must reach.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // Both outputs are written only after every check has passed.
    pos += length;
    out = c;
    return true;
}

std::string cp437_from_utf8(std::string_view text) {
    std::string out;
    // Each character or stray byte yields exactly one code, so the result is never longer than the
    // input.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c;
        if (next_utf8(text, pos, c)) {
            int code = cp437_from_unicode(c);
            out.push_back(static_cast<char>(code >= 0 ? code : '?'));
        } else {
            // Going on by one byte keeps the loop moving and tries the next byte afresh: in 0xE2
            // 0x82 'A' the first two are copied and 'A' is decoded.
            out.push_back(text[pos++]);  // not UTF-8: the byte is taken as a code page 437 code
        }
    }
    return out;
}

}  // namespace screen
