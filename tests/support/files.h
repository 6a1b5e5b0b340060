// Scratch directories, whole files and a shell command's output, for the tests and the
// benchmarks.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace support {

// A new, empty directory named prefix and six random characters ("/tmp/sauce_test." gives
// "/tmp/sauce_test.k3Xq9Z"); an empty path when it cannot be made.
inline std::filesystem::path temp_dir(const std::string& prefix) {
  std::string name = prefix + "XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return {};
  return name;
}

// A scratch directory of one test (temp_dir's), removed with all it holds when it goes.
struct ScratchDir {
  explicit ScratchDir(const std::string& prefix) : path(temp_dir(prefix)) {}
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// The bytes of a file as they are on disk; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What a shell command writes to its standard output.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Makes or replaces a file with exactly these bytes.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace support
