#include "console/display/terminal_viewport.h"

#include <algorithm>
#include <cstdio>

#include "console/dos_keys.h"

namespace con::term {

int Viewport::follow(int rows, int height, int written_first, int written_last, int cursor_row,
                     const Keyboard& keys) {
  if (rows != rows_) held_ = false;  // a new text mode is a new screen
  rows_ = rows;
  height_ = height;
  keys_read(keys);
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
    const int span = last - first + 1;
    if (held_ && 2 * span >= height) {
      // Much of the screen rewritten (paged through, scrolled): the view stays.
    } else if (span > height) {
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

// Home and End (with Ctrl too) take the view to the top and the bottom; the arrows and page
// keys keep it where it is; any other key lets it follow what is written again.
void Viewport::keys_read(const Keyboard& keys) {
  // Fewer read than before: the machine was reset, and nothing is read since.
  std::uint64_t n = keys.taken >= keys_seen_ ? keys.taken - keys_seen_ : 0;
  keys_seen_ = keys.taken;
  if (n > kKeyBufferSize) {
    n = kKeyBufferSize;
    after_zero_ = false;
  }
  for (std::uint64_t i = n; i > 0; --i) {
    const std::uint8_t code = keys.codes[(keys.head + kKeyBufferSize - i) % kKeyBufferSize];
    if (!after_zero_) {
      after_zero_ = code == 0;
      if (code != 0) held_ = false;
      continue;
    }
    after_zero_ = false;
    if (code == plain_scan(DosKey::home) || code == ctrl_scan(DosKey::home)) {
      top_ = 0;
      held_ = true;
    } else if (code == plain_scan(DosKey::end) || code == ctrl_scan(DosKey::end)) {
      top_ = rows_;
      held_ = true;
    } else {
      bool moves = false;
      for (DosKey k : {DosKey::up, DosKey::down, DosKey::left, DosKey::right, DosKey::page_up,
                       DosKey::page_down})
        moves = moves || code == plain_scan(k);
      if (!moves) held_ = false;
    }
  }
  clamp();
}

void Viewport::scroll(int delta) {
  top_ += delta;
  held_ = true;
  clamp();
}

void Viewport::clamp() {
  top_ = std::clamp(top_, 0, std::max(0, rows_ - height_));
}

namespace {

int put_resize(int rows, int columns, char* out) {
  return std::snprintf(out, 24, "\x1b[8;%d;%dt", rows, columns);
}

}  // namespace

int SizeRequest::mode(int rows, int columns, int term_rows, char* out) {
  int n = 0;
  if (state_ != State::none) {
    // Leaving the mode the request was made for.
    for (const char* p = undo_; *p != '\0'; ++p) out[n++] = *p;
    undo_[0] = '\0';
    state_ = State::none;
  }
  // A terminal too narrow, or showing less than half of the mode's rows.
  const bool too_small =
      (columns > 0 && columns < kColumns) || (term_rows > 0 && 2 * term_rows < rows);
  if (too_small) {
    n += put_resize(rows, std::max(columns, kColumns), out + n);
    state_ = State::asked;
    before_columns_ = columns;
    before_rows_ = term_rows;
  }
  return n;
}

void SizeRequest::resized(int columns, int rows) {
  if (state_ == State::asked && columns > 0 && rows > 0) {
    // The terminal's answer: its new size is ours to give back.
    state_ = State::answered;
    put_resize(before_rows_, before_columns_, undo_);
  } else if (state_ == State::answered) {
    undo_[0] = '\0';  // the user's size now, not ours
    state_ = State::none;
  }
}

}  // namespace con::term
