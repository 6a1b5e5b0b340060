#include "console/display/terminal_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/machine.h"

namespace con::term {

namespace {

struct GlyphTable {
  Glyph g[256];
  GlyphTable() {
    for (int c = 0; c < 256; ++c) {
      char32_t u = kCp437ToUnicode[c];
      // Whatever the table says, a control character never reaches the terminal.
      if (u < 0x20 || (u >= 0x7f && u < 0xa0)) u = U'?';
      Glyph& out = g[c];
      out.len = static_cast<std::uint8_t>(utf8_encode(u, out.bytes));
      out.blank = u == U' ' || u == 0xa0;
      out.may_widen =
          u == 0x203c || u == 0x2194 || u == 0x2195 || (u >= 0x2600 && u < 0x27c0) || u >= 0x1f000;
    }
  }
};

// Colour keys of the 16 attribute colours as the DAC holds them now.
void palette_keys(const Machine& m, ColourMode mode, std::uint32_t keys[16]) {
  for (int c = 0; c < 16; ++c)
    keys[c] = mode == ColourMode::linux_palette ? static_cast<std::uint32_t>(c)
                                                : colour_key(mode, attribute_rgb(m.dac, c));
}

void put_hex2(unsigned v, OutBuffer& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.put(kHex[v >> 4 & 15]);
  out.put(kHex[v & 15]);
}

int visible_rows(const Machine& m) {
  const int rows = m.video.rows;
  return rows < 1 ? 1 : rows > kMaxRows ? kMaxRows : rows;
}

// "ESC [" then the changed colours then "m"; nothing when neither changed.
void put_sgr(ColourMode mode, std::uint32_t fg, std::uint32_t bg, std::uint32_t& cur_fg,
             std::uint32_t& cur_bg, std::uint32_t any, OutBuffer& out) {
  const bool set_fg = fg != any && fg != cur_fg;
  const bool set_bg = bg != cur_bg;
  if (!set_fg && !set_bg) return;
  char params[40];
  std::size_t n = 0;
  if (set_fg) {
    n += sgr_colour(mode, false, fg, params + n);
    cur_fg = fg;
  }
  if (set_bg) {
    if (set_fg) params[n++] = ';';
    n += sgr_colour(mode, true, bg, params + n);
    cur_bg = bg;
  }
  out.put("\x1b[", 2);
  out.put(params, n);
  out.put('m');
}

}  // namespace

OutBuffer::OutBuffer(std::size_t capacity)
    : data_(std::make_unique<char[]>(capacity)), capacity_(capacity) {}

void OutBuffer::put(const char* s, std::size_t n) {
  if (n > capacity_ - size_) n = capacity_ - size_;
  std::memcpy(data_.get() + size_, s, n);
  size_ += n;
}

void OutBuffer::put(const char* s) {
  put(s, std::strlen(s));
}

void OutBuffer::put_uint(unsigned v) {
  char digits[10];
  put(digits, con::term::put_uint(v, digits));
}

const Glyph& glyph_of(std::uint8_t code) {
  static const GlyphTable table;
  return table.g[code];
}

void FrameWriter::set_mode(ColourMode mode) {
  if (mode != mode_) invalidate();
  mode_ = mode;
}

void FrameWriter::set_size(int columns, int rows) {
  if (columns != term_columns_ || rows != term_rows_) invalidate();
  term_columns_ = columns;
  term_rows_ = rows;
}

void FrameWriter::invalidate() {
  full_ = true;
  notice_shown_ = false;
}

void FrameWriter::move_to(int x, int y, OutBuffer& out) {
  if (y == cur_y_ && x == cur_x_) return;
  if (y == cur_y_ && cur_x_ >= 0 && x > cur_x_) {
    out.put("\x1b[", 2);  // CUF
    if (x - cur_x_ > 1) out.put_uint(static_cast<unsigned>(x - cur_x_));
    out.put('C');
  } else {
    out.put("\x1b[", 2);  // CUP
    out.put_uint(static_cast<unsigned>(y + 1));
    out.put(';');
    out.put_uint(static_cast<unsigned>(x + 1));
    out.put('H');
  }
  cur_x_ = x;
  cur_y_ = y;
}

void FrameWriter::notice(const Machine& m, OutBuffer& out) {
  // Words of the notice, laid out to the width there is.
  char text[200];
  const char* name = m.program_name.empty() ? "This program" : m.program_name.c_str();
  int len = std::snprintf(text, sizeof text,
                          "%s needs a terminal of at least 80 columns and %d rows; this one "
                          "has %dx%d. Please make the window larger.",
                          name, visible_rows(m), term_columns_, term_rows_);
  len = std::clamp(len, 0, static_cast<int>(sizeof text) - 1);
  out.put("\x1b[?2026h\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
  const int width = term_columns_ > 0 ? term_columns_ : 80;
  int row = 1, col = 0;
  for (int i = 0; i < len;) {
    int j = i;
    while (j < len && text[j] != ' ') ++j;
    int word = j - i;
    if (col > 0 && col + 1 + word > width) {
      ++row;
      col = 0;
      out.put("\x1b[");
      out.put_uint(static_cast<unsigned>(row));
      out.put(";1H");
    } else if (col > 0) {
      out.put(' ');
      ++col;
    }
    if (word > width - col) word = width - col;
    out.put(text + i, static_cast<std::size_t>(word));
    col += word;
    i = j + 1;
  }
  out.put("\x1b[?2026l");
  notice_shown_ = true;
  cur_x_ = cur_y_ = -1;
  cur_fg_ = cur_bg_ = kUnknown;
  cursor_visible_ = 0;
}

void FrameWriter::frame(const Machine& m, bool blink_on, OutBuffer& out) {
  const int rows = visible_rows(m);
  if (!bells_known_) {
    bells_ = m.bells;
    bells_known_ = true;
  }
  const bool bell = m.bells != bells_;
  bells_ = m.bells;

  if (rows != rows_shown_) {
    // A new text mode: ask a smaller terminal to grow (many refuse; the notice stays then).
    if ((term_rows_ > 0 && term_rows_ < rows) || (term_columns_ > 0 && term_columns_ < kColumns)) {
      out.put("\x1b[8;");  // XTWINOPS resize
      out.put_uint(static_cast<unsigned>(rows));
      out.put(';');
      out.put_uint(static_cast<unsigned>(term_columns_ > kColumns ? term_columns_ : kColumns));
      out.put('t');
    }
    rows_shown_ = rows;
    invalidate();
  }

  const bool fits_now =
      (term_columns_ == 0 || term_columns_ >= kColumns) && (term_rows_ == 0 || term_rows_ >= rows);
  if (!fits_now) {
    if (!notice_shown_) notice(m, out);
    if (bell) out.put('\a');
    shows_blink_ = false;
    return;
  }
  notice_shown_ = false;

  const std::size_t start = out.size();
  out.put("\x1b[?2026h");  // synchronized update: the terminal shows the frame at once
  const std::size_t body = out.size();
  if (full_) {
    out.put("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
    for (Shown& s : shown_) s = {0, kUnknown, kUnknown};
    cur_x_ = cur_y_ = -1;
    cur_fg_ = cur_bg_ = kUnknown;
    cursor_visible_ = 0;
    cursor_shape_ = -1;
    slots_known_ = false;
    full_ = false;
  }

  std::uint32_t keys[16];
  palette_keys(m, mode_, keys);
  if (mode_ == ColourMode::linux_palette) {
    // The console's palette slots take the colours the DAC gives the attribute colours now.
    for (int c = 0; c < 16; ++c) {
      const Rgb rgb = attribute_rgb(m.dac, c);
      if (slots_known_ && rgb == slots_[c]) continue;
      slots_[c] = rgb;
      out.put("\x1b]P");
      out.put("0123456789abcdef"[ansi_slot(c)]);
      put_hex2(rgb.r, out);
      put_hex2(rgb.g, out);
      put_hex2(rgb.b, out);
    }
    slots_known_ = true;
  }
  const bool blink_bit = blink_enabled(m.attribute);
  bool blinking = false;
  bool drawn = false;
  for (int y = 0; y < rows; ++y) {
    const cell* row = m.video.cells + y * kColumns;
    for (int x = 0; x < kColumns; ++x) {
      std::uint8_t ch = cell_char(row[x]);
      const std::uint8_t attr = cell_attr(row[x]);
      const std::uint32_t fg = keys[attr_foreground(attr)];
      const std::uint32_t bg = keys[attr_background(attr, blink_bit)];
      if (attr_blink(attr, blink_bit) && !glyph_of(ch).blank && fg != bg) {
        blinking = true;
        if (!blink_on) ch = ' ';
      }
      const Glyph& g = glyph_of(ch);
      const Shown now{ch, g.blank ? kAnyColour : fg, bg};
      Shown& before = shown_[y * kColumns + x];
      if (now == before) continue;
      before = now;
      if (!drawn && cursor_visible_ != 0) {
        out.put("\x1b[?25l");  // no cursor flying over the cells while they are drawn
        cursor_visible_ = 0;
      }
      drawn = true;
      move_to(x, y, out);
      put_sgr(mode_, now.fg, now.bg, cur_fg_, cur_bg_, kAnyColour, out);
      out.put(g.bytes, g.len);
      // At the last column the terminal's cursor stays put (autowrap is off); after a glyph
      // that may be drawn wide its position is anybody's guess.
      cur_x_ = (x + 1 == kColumns || g.may_widen) ? -1 : x + 1;
    }
  }
  shows_blink_ = blinking;

  if (bell) out.put('\a');

  const bool want_visible = m.video.cursor_shape != CursorShape::hidden;
  if (want_visible) {
    const bool linux_console = mode_ == ColourMode::linux_palette;
    // Blinking, as the PC's hardware cursor.
    const int shape = m.video.cursor_shape == CursorShape::solid ? (linux_console ? 6 : 1)
                                                                 : (linux_console ? 2 : 3);
    int cx = m.video.cursor_x, cy = m.video.cursor_y;
    cx = cx < 0 ? 0 : cx >= kColumns ? kColumns - 1 : cx;
    cy = cy < 0 ? 0 : cy >= rows ? rows - 1 : cy;
    if (cx != cur_x_ || cy != cur_y_) {
      cur_x_ = cur_y_ = -1;  // always an absolute move for the cursor
      move_to(cx, cy, out);
    }
    if (shape != cursor_shape_) {
      // DECSCUSR (blinking block or underline); the Linux console has its own CSI ? n c for
      // the same, and would print the q of the other.
      out.put(linux_console ? "\x1b[?" : "\x1b[");
      out.put_uint(static_cast<unsigned>(shape));
      out.put(linux_console ? "c" : " q");
      cursor_shape_ = shape;
    }
    if (cursor_visible_ != 1) {
      out.put("\x1b[?25h");
      cursor_visible_ = 1;
    }
  } else if (cursor_visible_ != 0) {
    out.put("\x1b[?25l");
    cursor_visible_ = 0;
  }

  if (out.size() == body) {
    out.truncate(start);
    return;
  }
  out.put("\x1b[?2026l");
}

void final_screen(const Machine& m, ColourMode mode, OutBuffer& out) {
  std::uint32_t keys[16];
  palette_keys(m, mode, keys);
  const int rows = visible_rows(m);
  const int cursor_y = m.video.cursor_y < 0       ? 0
                       : m.video.cursor_y >= rows ? rows - 1
                                                  : m.video.cursor_y;
  const int cursor_x = m.video.cursor_x < 0          ? 0
                       : m.video.cursor_x > kColumns ? kColumns
                                                     : m.video.cursor_x;
  constexpr std::uint32_t kNone = 0xffffffff;  // no colour set yet on this row
  constexpr std::uint32_t kAny = kNone - 1;    // a blank glyph: any foreground will do
  for (int y = 0; y <= cursor_y; ++y) {
    std::uint32_t cur_fg = kNone, cur_bg = kNone;
    const int end = y < cursor_y ? kColumns : cursor_x;
    for (int x = 0; x < end; ++x) {
      const cell c = m.video.cells[y * kColumns + x];
      const Glyph& g = glyph_of(cell_char(c));
      const std::uint8_t attr = cell_attr(c);
      put_sgr(mode, g.blank ? kAny : keys[attr_foreground(attr)],
              keys[attr_background(attr, blink_enabled(m.attribute))], cur_fg, cur_bg, kAny, out);
      out.put(g.bytes, g.len);
      if (g.may_widen) {  // back to the column the next cell belongs in (CHA)
        out.put("\x1b[");
        out.put_uint(static_cast<unsigned>(x + 2));
        out.put('G');
      }
    }
    out.put("\x1b[0m");
    if (y < cursor_y) out.put("\r\n");
  }
}

}  // namespace con::term
