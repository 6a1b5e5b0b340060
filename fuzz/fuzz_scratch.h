// A scratch directory for the fuzz targets that make files: on a memory file system where
// there is one, removed when the run ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

struct Scratch {
  std::string path;
  explicit Scratch(const std::string& name) {
    std::string shm = "/dev/shm/" + name + ".XXXXXX";
    std::string tmp = "/tmp/" + name + ".XXXXXX";
    if (mkdtemp(shm.data()) != nullptr) {
      path = shm;
    } else if (mkdtemp(tmp.data()) != nullptr) {
      path = tmp;
    } else {
      std::abort();
    }
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

}  // namespace fuzz
