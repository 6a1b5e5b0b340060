// The rows of the screen that a terminal with fewer rows than the text mode shows. The view
// follows what the machine shows, never what the program means: the hardware cursor's row
// while the cursor is on, else the rows written since the last frame (all of them where
// they fit, else the last ones). Home and End read by the program take it to the top and the
// bottom, and the user may move it a row at a time; from there it stays while the program
// rewrites more rows than it shows (paging through a tall screen), until the cursor moves, a
// key other than an arrow or page key is read, or the text mode changes.
//
// The terminal's size too: the fewest rows it needs, and the request to grow made for a mode
// it shows less than half of, undone when that mode is left and on the way out.
#pragma once
#include <cstdint>

#include "console/keyboard.h"
#include "console/video_memory.h"

namespace con::term {

// The fewest rows a terminal needs to show either text mode: more than half of the 25 rows.
constexpr int kMinTerminalRows = 13;

// A terminal of columns x rows (0: not known) shows a view of the screen; else a notice stands
// there.
constexpr bool view_fits(int columns, int rows) {
  return (columns == 0 || columns >= kColumns) && (rows == 0 || rows >= kMinTerminalRows);
}

class Viewport {
 public:
  // The first row shown, for a mode of rows rows on a terminal of height rows. written_first
  // and written_last: the rows written since the last frame (-1: none); cursor_row: the
  // cursor's row, -1 while it is hidden; keys: the keyboard, whose codes read since the last
  // call are looked at.
  int follow(int rows, int height, int written_first, int written_last, int cursor_row,
             const Keyboard& keys);
  // Moves the view by delta rows (negative: up), as far as the screen goes.
  void scroll(int delta);
  int top() const { return top_; }

 private:
  void clamp();
  void keys_read(const Keyboard& keys);

  int top_ = 0;
  int rows_ = 0;
  int height_ = 0;
  int cursor_row_ = -1;
  bool held_ = false;  // put where it is by Home, End or the user: rewrites do not move it
  std::uint64_t keys_seen_ = 0;
  bool after_zero_ = false;  // the last code read began an extended key
};

// The window-size request (XTWINOPS) to a terminal too small for a new text mode, and its
// undoing. The first size the terminal takes after the request is its answer; the size before
// is given back when the mode is left or the program ends, unless the user has resized the
// terminal since.
class SizeRequest {
 public:
  // The text mode changed to rows rows on a terminal of columns x term_rows (0: not known):
  // writes to out (room for 48 bytes) the undoing of an earlier request and the request this
  // mode needs, if any; returns the bytes written.
  int mode(int rows, int columns, int term_rows, char* out);
  // The terminal's size changed.
  void resized(int columns, int rows);
  // What gives the terminal its size back (empty: nothing to undo).
  const char* undo() const { return undo_; }

 private:
  enum class State : std::uint8_t { none, asked, answered };
  State state_ = State::none;
  int before_columns_ = 0, before_rows_ = 0;
  char undo_[24] = "";
};

}  // namespace con::term
