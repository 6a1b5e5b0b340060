// The text-snapshot reader on any text: it never reads or writes outside the machine, and a
// snapshot it takes comes out again as the same text when written and read once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/display/png_text_snapshot.h"
#include "console/machine.h"
#include "console/snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Heap machines, so the address sanitizer sees any access outside them.
  const auto m = std::make_unique<con::Machine>();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!con::read_text_snapshot(text, *m, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string written = con::snapshot_text(*m);
  const auto again = std::make_unique<con::Machine>();
  if (!con::read_text_snapshot(written, *again, error)) std::abort();
  if (con::snapshot_text(*again) != written) std::abort();
  return 0;
}
