// DOS paths on the host file system.
//
// A DOS program names files the way its users typed them on a FAT disk: upper case, backslash
// separators, a drive letter, 8.3 names. The host has long, case-sensitive names. Each path
// component is looked up in its directory: the exact name first, then a name that differs only
// in case (after the 8.3 names, see match_component), and the 8.3 name the directory search
// shows for it. The 8.3 names are made here, the same way every time, so a name the search
// returned always opens the same file.
#include "console/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace con {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Characters a FAT name may hold, besides letters and digits. Bytes above 127 are left out on
// purpose: host names are UTF-8, and their bytes would show as unrelated code page 437 glyphs.
bool valid_dos_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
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
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || !all_valid(base)) return {};
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3 || !all_valid(ext))) {
    return {};
  }
  std::string out;
  for (char c : name) out += upper(c);
  return out;
}

using Taken = std::unordered_set<std::string>;

// BASE~N.EXT with the lowest N that no earlier entry uses; the base is shortened so the
// whole stays within eight characters when N has several digits.
std::string alias_83(std::string_view name, const Taken& taken) {
  std::size_t dot = name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  std::string base = upper_valid(name.substr(0, dot), 6);
  std::string ext =
      dot == std::string_view::npos ? std::string{} : upper_valid(name.substr(dot + 1), 3);
  for (long n = 1;; ++n) {
    std::string tail = "~" + std::to_string(n);
    std::string name83 =
        base.substr(0, std::min(base.size(), 8 - std::min<std::size_t>(8, tail.size()))) + tail;
    if (!ext.empty()) name83 += "." + ext;
    if (taken.count(name83) == 0) return name83;
  }
}

// Gives each entry its 8.3 name, in order: the upper-case form when it fits and no earlier
// entry took it, else an alias.
void name_entries(std::vector<DirEntry83>& entries, Taken& taken) {
  for (DirEntry83& e : entries) {
    std::string fit = fitting_83(e.host_name);
    e.name83 = !fit.empty() && taken.count(fit) == 0 ? fit : alias_83(e.host_name, taken);
    taken.insert(e.name83);
  }
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// Every name of a host directory but "." and "..", sorted byte by byte.
std::vector<std::string> directory_names(const std::string& host_dir) {
  std::vector<std::string> names;
  DIR* d = opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The regular files among the names, with their 8.3 names; the directories go to
// *directories (unnamed) when it is given.
std::vector<DirEntry83> regular_files(const std::string& host_dir,
                                      const std::vector<std::string>& names,
                                      std::vector<DirEntry83>* directories) {
  std::vector<DirEntry83> files;
  for (const std::string& name : names) {
    if (name[0] == '.') continue;
    struct stat st {};
    if (stat(join(host_dir.empty() ? "." : host_dir, name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      files.push_back({"", name, static_cast<long>(st.st_size)});
    } else if (S_ISDIR(st.st_mode) && directories != nullptr) {
      directories->push_back({"", name, 0});
    }
  }
  Taken taken;
  name_entries(files, taken);
  if (directories != nullptr) {
    // Directories get 8.3 names too, numbered after the files so that the files keep exactly
    // the names the directory search shows.
    name_entries(*directories, taken);
  }
  return files;
}

// The 8.3 names of the last directory a path went through. Opening every file of a listing
// maps one name after the other in the same directory; reading the names again is cheap, a
// stat of every entry is not, so the names are made again only when the directory's list
// of names changed.
struct NamedDirectory {
  std::string host_dir;
  std::vector<std::string> names;
  std::vector<DirEntry83> entries;  // files, then directories
};
NamedDirectory last_named;

// The host name in host_dir that the DOS component (not matched exactly) stands for, or ""
// when none does. The 8.3 names are tried before the names that differ only in case: a host
// file "alongn~1.ans" must not take the place of "a long name.ans", which the directory
// search shows as ALONGN~1.ANS, or a name the search gave would open another file.
std::string match_component(const std::string& host_dir, std::string_view component) {
  std::vector<std::string> names = directory_names(host_dir);
  if (last_named.host_dir != host_dir || last_named.names != names) {
    std::vector<DirEntry83> directories;
    last_named.entries = regular_files(host_dir, names, &directories);
    last_named.entries.insert(last_named.entries.end(), directories.begin(), directories.end());
    last_named.host_dir = host_dir;
    last_named.names = std::move(names);
  }
  for (const DirEntry83& e : last_named.entries) {
    if (equal_ignoring_case(e.name83, component)) return e.host_name;
  }
  for (const std::string& name : last_named.names) {
    if (equal_ignoring_case(name, component)) return name;
  }
  return {};
}

bool exists(const std::string& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0;
}

// One directory search in progress: its matches, found all at once by findfirst.
struct Search {
  unsigned generation = 0;
  std::vector<DirEntry83> matches;
};

constexpr int kSearches = 16;
Search searches[kSearches];
unsigned search_count = 0;

void fill_block(ffblk* blk, const DirEntry83& e) {
  std::size_t n = std::min(e.name83.size(), sizeof blk->ff_name - 1);
  std::memcpy(blk->ff_name, e.name83.data(), n);
  blk->ff_name[n] = '\0';
  blk->ff_fsize = e.size;
  blk->ff_attrib = FA_ARCH;
}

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
  std::size_t dot = name.find('.');
  fcb_field(name.substr(0, dot), out, 8);
  fcb_field(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1), out + 8, 3);
}

}  // namespace

std::string host_path(const char* dos_path) {
  std::string_view path = dos_path == nullptr ? "" : dos_path;
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) path.remove_prefix(2);

  std::string out;
  if (!path.empty() && is_separator(path[0])) {
    out = "/";
  } else if (!path.empty() && path[0] == '~' && (path.size() == 1 || is_separator(path[1]))) {
    const char* home = std::getenv("HOME");
    out = home != nullptr && *home != '\0' ? home : "/";
    path.remove_prefix(1);
  } else if (path.empty()) {
    return drive ? "." : "";
  }

  bool found = true;  // once a component matches nothing, those behind it cannot exist
  while (!path.empty()) {
    while (!path.empty() && is_separator(path[0])) path.remove_prefix(1);
    std::size_t end = 0;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view component = path.substr(0, end);
    path.remove_prefix(end);
    if (component.empty()) break;

    std::string name(component);
    if (found && component != "." && component != ".." && !exists(join(out, component))) {
      std::string match = match_component(out, component);
      if (match.empty()) {
        found = false;
      } else {
        name = match;
      }
    }
    out = join(out, name);
  }
  std::string_view typed = dos_path;
  if (!typed.empty() && is_separator(typed.back()) && !out.empty() && out.back() != '/') {
    out += '/';
  }
  return out;
}

std::vector<DirEntry83> dir_entries83(const std::string& host_dir) {
  return regular_files(host_dir, directory_names(host_dir), nullptr);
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

int findfirst(const char* pattern, ffblk* blk, int /*attrib*/) {
  std::string_view p = pattern;
  std::size_t cut = p.find_last_of("\\/");
  std::string dir_part;
  std::string_view mask;
  if (cut != std::string_view::npos) {
    dir_part = std::string(p.substr(0, cut + 1));
    mask = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dir_part = std::string(p.substr(0, 2));
    mask = p.substr(2);
  } else {
    mask = p;
  }
  std::string host_dir = dir_part.empty() ? "." : host_path(dir_part.c_str());
  std::string mask_text(mask);

  int slot = static_cast<int>(search_count % kSearches);
  Search& s = searches[slot];
  s.generation = ++search_count;
  s.matches.clear();
  for (DirEntry83& e : dir_entries83(host_dir)) {
    if (dos_mask_match(mask_text.c_str(), e.name83.c_str())) s.matches.push_back(std::move(e));
  }
  blk->ff_search = static_cast<int>(s.generation);
  blk->ff_index = 0;
  return findnext(blk);
}

int findnext(ffblk* blk) {
  if (blk->ff_search <= 0) return -1;
  Search& s = searches[static_cast<unsigned>(blk->ff_search - 1) % kSearches];
  // A block of a search whose slot was taken over by a newer one finds nothing more.
  if (s.generation != static_cast<unsigned>(blk->ff_search)) return -1;
  if (blk->ff_index < 0 || static_cast<std::size_t>(blk->ff_index) >= s.matches.size()) {
    s.matches.clear();
    s.matches.shrink_to_fit();
    return -1;
  }
  fill_block(blk, s.matches[static_cast<std::size_t>(blk->ff_index)]);
  ++blk->ff_index;
  return 0;
}

}  // namespace con
