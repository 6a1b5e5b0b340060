// 8.3 names made the same way every time from the same names, so that a name a listing
// showed always leads back to the entry it was shown for.
#include "console/dos_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace con {
namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// Characters a FAT name may hold, besides letters and digits. Bytes above 127 are left out on
// purpose: host names are UTF-8, and their bytes would show as unrelated code page 437 glyphs.
bool valid_dos_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool all_valid(std::string_view s) {
  return std::all_of(s.begin(), s.end(), valid_dos_char);
}

std::string upper_valid(std::string_view s, std::size_t limit) {
  std::string out;
  for (char c : s) {
    if (out.size() == limit) break;
    if (valid_dos_char(c)) out += upper(c);
  }
  return out;
}

// The upper-case form when the name already is a valid 8.3 name, else "".
std::string fitting_83(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || !all_valid(base)) return {};
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3 || !all_valid(ext))) {
    return {};
  }
  return upper_case(name);
}

// Hands out aliases BASE~N.EXT. The next N to try is kept for each base and extension, so
// naming a directory costs time in proportion to its size however many names share a base.
class AliasMaker {
 public:
  explicit AliasMaker(std::unordered_set<std::string>& taken) : taken_(taken) {}

  // "" only when the numbers run past seven digits.
  std::string make(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == 0) dot = std::string_view::npos;
    const std::string base = upper_valid(name.substr(0, dot), 6);
    const std::string ext =
        dot == std::string_view::npos ? std::string{} : upper_valid(name.substr(dot + 1), 3);
    std::string key = base;
    key += '.';
    key += ext;
    long& n = next_[key];
    if (n == 0) n = 1;
    for (;; ++n) {
      // Built by appending into one string: GCC 12 at -O3 mistakes "~" + std::string for an
      // overlapping copy and warns (-Wrestrict).
      const std::string number = std::to_string(n);
      if (number.size() >= 8) return {};
      std::string candidate = base.substr(0, std::min(base.size(), 7 - number.size()));
      candidate += '~';
      candidate += number;
      if (!ext.empty()) {
        candidate += '.';
        candidate += ext;
      }
      if (taken_.insert(candidate).second) {
        ++n;
        return candidate;
      }
    }
  }

 private:
  std::unordered_set<std::string>& taken_;
  std::unordered_map<std::string, long> next_;
};

// A mask or name field in the fixed-width form DOS compares: "*" fills the rest of the field
// with "?", a short field is padded with blanks.
void fcb_field(std::string_view text, char* field, std::size_t width) {
  std::size_t i = 0;
  for (char c : text) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      break;
    }
    field[i++] = upper(c);
  }
  while (i < width) field[i++] = ' ';
}

void fcb_form(std::string_view name, char (&out)[11]) {
  const std::size_t dot = name.find('.');
  fcb_field(name.substr(0, dot), out, 8);
  fcb_field(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1), out + 8, 3);
}

}  // namespace

DirectoryNames::DirectoryNames(std::vector<std::string> names) : host_(std::move(names)) {
  std::sort(host_.begin(), host_.end());
  const std::size_t n = host_.size();
  name83_.assign(n, std::string{});
  by_name83_.reserve(n);
  by_upper_host_.reserve(n);

  // Aliases keep clear of every name of the directory, whatever its case: on a host that
  // ignores case, and to the case-blind lookup, an alias equal to one would be that file.
  std::unordered_set<std::string> taken;
  taken.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string up = upper_case(host_[i]);
    by_upper_host_.emplace(up, i);  // the first in byte order stays
    taken.insert(std::move(up));
  }

  auto give = [&](std::size_t i, std::string name) {
    by_name83_.emplace(name, i);
    name83_[i] = std::move(name);
  };
  // The names that are 8.3 names already, then those that fit in another case, then aliases.
  for (std::size_t i = 0; i < n; ++i) {
    std::string fit = fitting_83(host_[i]);
    if (!fit.empty() && fit == host_[i]) give(i, std::move(fit));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!name83_[i].empty()) continue;
    std::string fit = fitting_83(host_[i]);
    if (!fit.empty() && by_name83_.count(fit) == 0) give(i, std::move(fit));
  }
  AliasMaker aliases(taken);
  for (std::size_t i = 0; i < n; ++i) {
    if (!name83_[i].empty() || host_[i][0] == '.') continue;
    std::string alias = aliases.make(host_[i]);
    if (!alias.empty()) give(i, std::move(alias));
  }
}

std::size_t DirectoryNames::find(std::string_view dos_name) const {
  const std::string up = upper_case(dos_name);
  if (auto it = by_name83_.find(up); it != by_name83_.end()) return it->second;
  if (auto it = by_upper_host_.find(up); it != by_upper_host_.end()) return it->second;
  return npos;
}

bool dos_mask_match(const char* mask, const char* name83) {
  char m[11];
  char n[11];
  fcb_form(mask, m);
  fcb_form(name83, n);
  for (int i = 0; i < 11; ++i) {
    if (m[i] != '?' && m[i] != n[i]) return false;
  }
  return true;
}

}  // namespace con
