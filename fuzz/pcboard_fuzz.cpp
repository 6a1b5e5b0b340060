// The loader of PCBoard texts on any bytes (see picture_fuzz.h for what is checked).
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::check_picture_loader(data, size, view::load_pcboard);
}
