// 8.3 names for the names of one directory, or of anything else that lists entries by name
// (an archive standing where a directory does). No host access: the names are given.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace con {

// Every name of one directory with the 8.3 name it goes by, in byte order:
// - a name that already is an 8.3 name in upper case keeps it;
// - a name that fits 8.3 takes its upper-case form, unless a name before it took that;
// - any other name gets an alias BASE~N.EXT (the first six valid characters of the base in
//   upper case, the first three of the extension, the lowest free N) that no name of the
//   directory has, whatever its case.
// So a typed 8.3 name that exists on the host as it stands, or as it stands ignoring case,
// is always the name of that same entry. Names that start with "." get no 8.3 name.
class DirectoryNames {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  DirectoryNames() = default;
  explicit DirectoryNames(std::vector<std::string> names);  // any order

  std::size_t size() const { return host_.size(); }
  const std::string& host_name(std::size_t i) const { return host_[i]; }
  const std::string& name83(std::size_t i) const { return name83_[i]; }  // "" for none

  // The entry a DOS name stands for: its 8.3 name, ignoring case, else the first name in byte
  // order that differs from it only in case; npos when none does.
  std::size_t find(std::string_view dos_name) const;

 private:
  std::vector<std::string> host_;
  std::vector<std::string> name83_;
  std::unordered_map<std::string, std::size_t> by_name83_;      // upper case
  std::unordered_map<std::string, std::size_t> by_upper_host_;  // upper case
};

// True when the 8.3 name matches the mask with the DOS rules for "*" and "?", ignoring case.
bool dos_mask_match(const char* mask, const char* name83);

}  // namespace con
