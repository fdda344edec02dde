// cp437.h -- translation between Unicode text and code page 437, the font's and the keys' codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// The code page 437 code of a Unicode character, or -1 when the code page has none.
int cp437_from_unicode(char32_t c);
char32_t unicode_from_cp437(uint8_t code);
// The length in bytes of a UTF-8 character from its first byte; 0 for a byte that starts none.
int utf8_length(unsigned char lead);
// Appends a character as UTF-8.
void append_utf8(std::string& out, char32_t c);
// Decodes one UTF-8 character at pos and moves pos past it; false (pos unchanged) when the bytes
// there are not well-formed UTF-8.
bool next_utf8(std::string_view text, size_t& pos, char32_t& out);
// UTF-8 text as code page 437 codes; characters the code page lacks become '?', and bytes that
// are not UTF-8 are taken as code page 437 codes as they stand.
std::string cp437_from_utf8(std::string_view text);

}  // namespace screen
