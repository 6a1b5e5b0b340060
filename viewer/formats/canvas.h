// A pen that writes characters into a picture 80 columns wide, a row at a time as the text
// reaches it: what the character formats (PCBoard, Avatar, TundraDraw) draw with.
#pragma once
#include <cstdint>

#include "viewer/formats/picture.h"

namespace view::picture_detail {

constexpr int kCanvasColumns = 80;

struct Canvas {
  Picture& picture;
  int x = 0;  // the pen, 0-based; x may stand at 80 after the last column of a row
  int y = 0;
  std::uint8_t attr = 0x07;
  bool overflow = false;  // a row past kMaxPictureCells was asked for

  explicit Canvas(Picture& p) : picture(p) { start(p, kCanvasColumns); }

  // The character at the pen, which moves on and wraps past the last column.
  void put(std::uint8_t ch) {
    if (x >= kCanvasColumns) {
      x = 0;
      ++y;
    }
    if (!reach_row(picture, y)) {
      overflow = true;
      return;
    }
    picture.at(x, y) = con::make_cell(ch, attr);
    ++x;
  }
  void carriage_return() { x = 0; }
  void line_feed() { ++y; }
  // The pen to a place, clamped to the row and the picture's cap.
  void move_to(long column, long row) {
    x = column < 0 ? 0 : column >= kCanvasColumns ? kCanvasColumns - 1 : static_cast<int>(column);
    const long last = static_cast<long>(kMaxPictureCells / kCanvasColumns);
    if (row >= last) overflow = true;
    y = row < 0 ? 0 : row >= last ? static_cast<int>(last) - 1 : static_cast<int>(row);
  }
  // Blanks in the pen's colour from the pen to the row's end; the pen stays.
  void clear_to_end_of_row() {
    if (!reach_row(picture, y)) {
      overflow = true;
      return;
    }
    for (int i = x; i < kCanvasColumns; ++i) picture.at(i, y) = con::make_cell(' ', attr);
  }
  // Every row gone, the pen at the top left.
  void clear() {
    picture.cells.clear();
    picture.height = 0;
    x = y = 0;
  }
  // The picture ends with the pen's row when something stands there.
  bool finish(const char* format, std::string& error) {
    if (overflow) {
      error = too_large(format);
      return false;
    }
    if (picture.height == 0) reach_row(picture, 0);
    return true;
  }
};

}  // namespace view::picture_detail
