// The as-drawn reading of ANSI text on any bytes (see picture_fuzz.h for what is checked): the
// first two bytes pick the width and whether bright backgrounds are on, the rest is the text.
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = 1 + (data[0] | (data[1] & 0x7f) << 8) % view::kMaxAnsiWidth;
  const bool ice = (data[1] & 0x80) != 0;
  return fuzz::check_picture_loader(data + 2, size - 2,
                                    [&](std::string_view text, view::Picture& p, std::string&) {
                                      view::load_ansi_as_drawn(text, width, ice, p);
                                      return true;
                                    });
}
