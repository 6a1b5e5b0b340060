// The loader of BIN pictures on any bytes, at a width the first byte gives (see
// picture_fuzz.h for what is checked).
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int width = data[0] == 0 ? 160 : data[0] * 2;
  return fuzz::check_picture_loader(
      data + 1, size - 1, [width](std::string_view bytes, view::Picture& p, std::string& error) {
        return view::load_bin(bytes, width, p, error);
      });
}
