// Code page 437 and Unicode: the glyph of every byte as the screen shows it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con {

// The glyph shown for each code: 0 as a space, 1-31 and 127 as the PC's symbols, 255 as
// U+00A0. None of them is a control character.
extern const char32_t kCp437ToUnicode[256];

// The code page 437 code of a Unicode character, or -1 when it has none. ASCII maps to
// itself; the symbols of 1-31 and 127 map back to those codes.
int unicode_to_cp437(char32_t u);

// Appends the UTF-8 form of u to out (at most 4 bytes), returns the bytes written.
std::size_t utf8_encode(char32_t u, char* out);
// Decodes one UTF-8 character from s (len bytes left); returns bytes used, 0 on bad input.
std::size_t utf8_decode(const char* s, std::size_t len, char32_t& u);

}  // namespace con
