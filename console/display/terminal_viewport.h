// The rows of the screen that a terminal with fewer rows than the text mode shows. The view
// follows what the machine shows, never what the program means: the hardware cursor's row
// while the cursor is on, else the rows written since the last frame (all of them where
// they fit, else the last ones). The user may move it a row at a time; it stays where the
// user left it until the cursor moves or something is written outside it.
#pragma once

namespace con::term {

class Viewport {
 public:
  // The first row shown, for a mode of rows rows on a terminal of height rows. written_first
  // and written_last: the rows written since the last frame (-1: none); cursor_row: the
  // cursor's row, -1 while it is hidden.
  int follow(int rows, int height, int written_first, int written_last, int cursor_row);
  // Moves the view by delta rows (negative: up), as far as the screen goes.
  void scroll(int delta);
  int top() const { return top_; }

 private:
  void clamp();

  int top_ = 0;
  int rows_ = 0;
  int height_ = 0;
  int cursor_row_ = -1;
};

}  // namespace con::term
