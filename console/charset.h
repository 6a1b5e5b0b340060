// The character sets the terminal can be told to read, and the names --charset takes for
// them: one table for the option, its help and the terminal display.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace con {

// automatic: asked of the terminal (a two-byte character written, the cursor's column read
// back); the locale's when it does not answer.
enum class Charset : std::uint8_t { utf8, cp437, ascii, locale, automatic };

struct CharsetName {
  const char* name;
  Charset charset;
  bool listed;  // shown in --help and the usage error; the others are other spellings
};

// To add a set or a spelling: one entry here.
inline constexpr CharsetName kCharsetNames[] = {
    {"utf-8", Charset::utf8, true},    {"utf8", Charset::utf8, false},
    {"cp437", Charset::cp437, true},   {"ascii", Charset::ascii, true},
    {"locale", Charset::locale, true}, {"auto", Charset::automatic, true},
};

// The set a name means, in upper or lower case; false for a name not in the table.
bool parse_charset(const char* name, Charset& out);

// True when the environment names no locale for characters: LC_ALL, else LC_CTYPE, else LANG
// (the first one set and not empty) is absent, "C" or "POSIX", as in many remote sessions.
bool locale_unnamed(const char* lc_all, const char* lc_ctype, const char* lang);

// The listed names in table order, between separators: "utf-8, cp437, ascii or locale".
std::string charset_choices(const char* separator, const char* last_separator);

namespace charset_detail {
constexpr std::size_t listed_length() {
  std::size_t n = 0;
  for (const CharsetName& c : kCharsetNames)
    if (c.listed) n += std::string_view(c.name).size() + 1;
  return n;
}
}  // namespace charset_detail

// "utf-8|cp437|ascii|locale", as the option's value in --help.
inline constexpr auto kCharsetValues = [] {
  std::array<char, charset_detail::listed_length()> out{};
  std::size_t at = 0;
  for (const CharsetName& c : kCharsetNames) {
    if (!c.listed) continue;
    if (at > 0) out[at++] = '|';
    for (const char* p = c.name; *p != '\0'; ++p) out[at++] = *p;
  }
  return out;
}();

}  // namespace con
