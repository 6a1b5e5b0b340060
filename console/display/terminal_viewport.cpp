#include "console/display/terminal_viewport.h"

#include <algorithm>

namespace con::term {

int Viewport::follow(int rows, int height, int written_first, int written_last, int cursor_row) {
  rows_ = rows;
  height_ = height;
  const bool cursor_moved = cursor_row >= 0 && cursor_row != cursor_row_;
  cursor_row_ = cursor_row;
  if (height >= rows) {
    top_ = 0;
    return top_;
  }
  int first = written_first, last = written_last;
  bool cursor_only = false;
  if (cursor_row >= 0 && (cursor_moved || first >= 0)) {
    if (first < 0) {
      first = last = cursor_row;
    } else if (std::max(last, cursor_row) - std::min(first, cursor_row) < height) {
      first = std::min(first, cursor_row);
      last = std::max(last, cursor_row);
    } else {
      cursor_only = true;
    }
  }
  if (cursor_only) {
    // The cursor's row, and below it as many of the rows written as there is room for.
    top_ = std::min(cursor_row, rows - height);
  } else if (first >= 0) {
    if (last - first >= height) {
      top_ = last - height + 1;  // the last rows written
    } else if (first < top_) {
      top_ = first;
    } else if (last >= top_ + height) {
      top_ = last - height + 1;
    }
  }
  clamp();
  return top_;
}

void Viewport::scroll(int delta) {
  top_ += delta;
  clamp();
}

void Viewport::clamp() {
  top_ = std::clamp(top_, 0, std::max(0, rows_ - height_));
}

}  // namespace con::term
