// BIN: video memory as it is, a character and an attribute per cell, row after row, with the
// width from the SAUCE record (or 160 columns) and as many rows as the file fills.
#include "viewer/formats/picture.h"

namespace view {

using namespace picture_detail;

bool load_bin(std::string_view data, int width, Picture& picture, std::string& error) {
  start(picture, width);
  const std::size_t count = data.size() / 2;
  if (count == 0) {
    error = "BIN picture without a single cell";
    return false;
  }
  if (count > kMaxPictureCells) {
    error = too_large("BIN");
    return false;
  }
  // A last row the file fills only in part keeps blanks after its last cell.
  if (!reach_row(picture, static_cast<int>((count - 1) / static_cast<std::size_t>(width)))) {
    error = too_large("BIN");
    return false;
  }
  for (std::size_t i = 0; i < count; ++i)
    picture.cells[i] = con::make_cell(static_cast<std::uint8_t>(data[2 * i]),
                                      static_cast<std::uint8_t>(data[2 * i + 1]));
  return true;
}

}  // namespace view
