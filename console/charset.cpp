#include "console/charset.h"

#include <strings.h>

#include <cstring>

namespace con {

bool parse_charset(const char* name, Charset& out) {
  for (const CharsetName& c : kCharsetNames)
    if (strcasecmp(name, c.name) == 0) {
      out = c.charset;
      return true;
    }
  return false;
}

bool locale_unnamed(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = "";
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v != nullptr && *v != '\0') {
      name = v;
      break;
    }
  }
  return *name == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

std::string charset_choices(const char* separator, const char* last_separator) {
  std::size_t left = 0;
  for (const CharsetName& c : kCharsetNames) left += c.listed ? 1 : 0;
  std::string out;
  for (const CharsetName& c : kCharsetNames) {
    if (!c.listed) continue;
    if (!out.empty()) out += --left == 1 ? last_separator : separator;
    out += c.name;
  }
  return out;
}

}  // namespace con
