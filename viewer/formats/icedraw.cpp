// iCE Draw (IDF): a header with the picture's corners, its cells with runs, then an 8x16
// font of 256 glyphs and 16 colours (6 bits a component) at the very end; bright backgrounds
// in place of blink. A run is the cell 01h on 00h, a 16-bit count, and the cell repeated.
#include <cstring>

#include "viewer/formats/picture.h"

namespace view {

using namespace picture_detail;

namespace {
constexpr std::size_t kHeader = 12, kFontSize = 256 * 16, kPaletteSize = 48;
}  // namespace

bool load_icedraw(std::string_view data, Picture& picture, std::string& error) {
  start(picture, 1);
  if (data.size() < 4 || data[0] != '\x04' || data.substr(2, 1) != ".") {
    error = "not an iCE Draw picture: it does not start with its version";
    return false;
  }
  if (data.size() < kHeader + kFontSize + kPaletteSize) {
    error = "iCE Draw picture cut short before its font and palette";
    return false;
  }
  const auto* b = reinterpret_cast<const std::uint8_t*>(data.data());
  const int x1 = b[4] | b[5] << 8;
  const int x2 = b[8] | b[9] << 8;
  if (x2 < x1) {
    error = "iCE Draw picture whose right edge (" + std::to_string(x2) + ") is left of its left (" +
            std::to_string(x1) + ")";
    return false;
  }
  start(picture, x2 - x1 + 1);
  const std::size_t end = data.size() - kFontSize - kPaletteSize;
  std::size_t i = 0;  // cells written
  auto put = [&](std::uint8_t ch, std::uint8_t attr) {
    const int y = static_cast<int>(i / static_cast<std::size_t>(picture.width));
    if (!reach_row(picture, y)) return false;
    picture.cells[i++] = con::make_cell(ch, attr);
    return true;
  };
  for (std::size_t at = kHeader; at + 1 < end;) {
    if (b[at] == 1 && b[at + 1] == 0) {
      if (end - at < 6) {
        error = "iCE Draw picture cut short in a run of cells";
        return false;
      }
      const int count = b[at + 2] | b[at + 3] << 8;
      for (int k = 0; k < count; ++k)
        if (!put(b[at + 4], b[at + 5])) {
          error = too_large("iCE Draw");
          return false;
        }
      at += 6;
    } else {
      if (!put(b[at], b[at + 1])) {
        error = too_large("iCE Draw");
        return false;
      }
      at += 2;
    }
  }
  if (picture.height == 0) {
    error = "iCE Draw picture without a single cell";
    return false;
  }
  picture.font_height = 16;
  picture.font.assign(b + end, b + end + kFontSize);
  for (int k = 0; k < 16; ++k)
    for (int c = 0; c < 3; ++c) picture.palette[k][c] = b[end + kFontSize + k * 3 + c] & 0x3f;
  picture.has_palette = true;
  picture.ice = true;
  return true;
}

}  // namespace view
