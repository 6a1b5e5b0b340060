#include "console/charset.h"

#include <strings.h>

namespace con {

bool parse_charset(const char* name, Charset& out) {
  for (const CharsetName& c : kCharsetNames)
    if (strcasecmp(name, c.name) == 0) {
      out = c.charset;
      return true;
    }
  return false;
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
