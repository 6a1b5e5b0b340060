// Fuzz target for DOS path lookup and 8.3 names. Each input builds a fresh host directory of
// files and subdirectories with any names, changes it, and after every change checks that
// every name the directory search lists opens the file it was listed for: each file holds
// its own host name, so what opens must be each regular file exactly once. The 8.3 names are
// checked to be unique, in 8.3 form and found again by the lookup. Arbitrary DOS paths are
// looked up too.
//
// Input: operations, each a byte and its operands:
//   op % 5 == 0  make a file       length byte, name bytes
//   op % 5 == 1  make a directory  length byte, name bytes
//   op % 5 == 2  remove entry      index byte (of the entries made, in order)
//   op % 5 == 3  check the listing now (the first four times)
//   op % 5 == 4  look up a DOS path  length byte, path bytes (relative to the directory)
// The listing is checked once more at the end.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "console/dos_file.h"
#include "console/dos_names.h"
#include "console/dos_path.h"
#include "fuzz/fuzz_scratch.h"

namespace {

namespace fs = std::filesystem;

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "dos_path_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::string dos_form(const std::string& host) {
  std::string s = "C:" + host;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

// The whole content of a file opened by a DOS path, in binary; false when it does not open.
bool content(const std::string& dos_path, std::string& out) {
  con::DosFile* f = con::dos_fopen(dos_path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  for (int c; (c = con::dos_fgetc(f)) >= 0;) out += static_cast<char>(c);
  con::dos_fclose(f);
  return true;
}

bool valid_83_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool is_83(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty())) return false;
  for (char c : base + ext) {
    if (!valid_83_char(c)) return false;
  }
  return !name.empty();
}

void check(const std::string& dir) {
  std::vector<std::string> names;
  std::multiset<std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    names.push_back(name);
    if (e.is_regular_file() && name[0] != '.') files.insert(name);
  }

  const std::string dos_dir = dos_form(dir) + "\\";
  std::multiset<std::string> opened;
  con::ffblk blk{};
  for (int rc = con::findfirst((dos_dir + "*.*").c_str(), &blk, con::FA_NORMAL); rc == 0;
       rc = con::findnext(&blk)) {
    std::string got;
    if (!content(dos_dir + blk.ff_name, got)) fail("a listed name does not open", blk.ff_name);
    opened.insert(got);
  }
  if (opened != files) fail("the listed names do not open every file once", dir);

  const con::DirectoryNames named(names);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const std::string& n83 = named.name83(i);
    if (n83.empty()) {
      if (named.host_name(i)[0] != '.') fail("a name got no 8.3 name", named.host_name(i));
      continue;
    }
    if (!is_83(n83)) fail("not an 8.3 name", n83);
    if (!seen.insert(n83).second) fail("an 8.3 name given twice", n83);
    if (named.find(n83) != i) fail("an 8.3 name finds another entry", n83);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Files are made and removed for every input.
  static const fuzz::Scratch scratch("dos_path_fuzz");
  const std::string& root = scratch.path;
  static unsigned long run = 0;
  const std::string dir = root + "/d" + std::to_string(run++);
  fs::create_directory(dir);

  std::vector<std::string> made;
  std::size_t i = 0;
  auto operand = [&](std::string& out) {
    out.clear();
    if (i >= size) return;
    std::size_t n = data[i++] % 24;
    while (n-- > 0 && i < size) out += static_cast<char>(data[i++]);
  };
  std::string text;
  int ops = 0;
  int checks = 0;
  while (i < size && ops++ < 64) {
    const int op = data[i++] % 5;
    if (op == 0 || op == 1) {
      operand(text);
      if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
          text.find('\0') != std::string::npos) {
        continue;
      }
      const std::string path = dir + "/" + text;
      std::error_code ec;
      if (fs::exists(fs::symlink_status(path, ec))) continue;
      if (op == 0) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) continue;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
      } else {
        fs::create_directory(path, ec);
      }
      made.push_back(text);
    } else if (op == 2) {
      if (i >= size || made.empty()) continue;
      std::error_code ec;
      fs::remove_all(dir + "/" + made[data[i++] % made.size()], ec);
    } else if (op == 3) {
      if (checks++ < 4) check(dir);
    } else {
      operand(text);
      text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
      (void)con::host_path((dos_form(dir) + "\\" + text).c_str());
      con::ffblk blk{};
      for (int rc = con::findfirst((dos_form(dir) + "\\" + text).c_str(), &blk, 0); rc == 0;
           rc = con::findnext(&blk)) {
      }
    }
  }
  check(dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  con::dos_close_all();
  return 0;
}
