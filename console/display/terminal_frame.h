// Frames for a terminal: the machine's visible cells turned into the bytes that bring the
// terminal from the last frame to this one. Only changed cells are written, every cell with
// its colours set explicitly, each character as its Unicode glyph (never a control byte).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/cell.h"
#include "console/display/terminal_caps.h"
#include "console/display/terminal_charset.h"
#include "console/display/terminal_colour.h"
#include "console/display/terminal_viewport.h"
#include "console/video_memory.h"

namespace con {
struct Machine;
}

namespace con::term {

// Bytes gathered for one write, in a buffer allocated once.
class OutBuffer {
 public:
  static constexpr std::size_t kFrameCapacity = 256 * 1024;  // a whole 80x50 repaint fits
  explicit OutBuffer(std::size_t capacity = kFrameCapacity);
  void clear() { size_ = 0; }
  void put(char c) {
    if (size_ < capacity_) data_[size_++] = c;
  }
  void put(const char* s, std::size_t n);
  void put(const char* s);
  void put_uint(unsigned v);
  void truncate(std::size_t size) { size_ = size < size_ ? size : size_; }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

// The UTF-8 glyph of a code page 437 code.
const Glyph& glyph_of(std::uint8_t code);

// The colours and attributes the last SGR left the terminal with (kUnknown: not known).
struct Pen {
  static constexpr std::uint32_t kUnknown = 0xffffffff;
  std::uint32_t fg = kUnknown, bg = kUnknown;
  bool bold = false, reverse = false, blink = false;
};

// What the terminal's description says beyond its strings.
struct FrameTraits {
  bool erase_in_colour = false;  // bce: erasing fills with the current background
  bool erases_runs = false;      // ech: erases characters (CSI n X)
  bool blinks = false;           // the terminal blinks text itself (its blink attribute)
  enum class Mouse : std::uint8_t { none, x10, sgr } mouse = Mouse::none;  // kmous
};
// The traits of the terminal named (TERM's for nullptr); none where it has no description.
FrameTraits terminfo_frame_traits(const char* term_name, int fd);

class FrameWriter {
 public:
  explicit FrameWriter(ColourMode mode = ColourMode::truecolor) : mode_(mode) {}

  ColourMode mode() const { return mode_; }
  void set_mode(ColourMode mode);
  // The strings the terminal takes (xterm's by default); kept by reference. A change repaints.
  void set_caps(const TermCaps& caps);
  const TermCaps& caps() const { return *caps_; }
  // The bytes of each glyph (UTF-8 by default); kept by reference. A change repaints.
  void set_glyphs(const GlyphSet& glyphs);
  // The terminal's size; 0 where unknown. A change repaints everything.
  void set_size(int columns, int rows);
  // The terminal's contents are unknown (start, resize, return from a suspend).
  void invalidate();
  void set_traits(const FrameTraits& traits);
  // Whether the terminal blinks text itself; changes only the blinking cells.
  void set_blinks(bool blinks) { traits_.blinks = blinks; }
  // Glyphs in their background's colour are sent as blanks (a slow link: a screen faded out
  // costs an erase, not a repaint).
  void set_unseen_as_blank(bool on) { unseen_as_blank_ = on; }

  // Appends what brings the terminal to the machine's current screen; nothing when nothing
  // changed. blink_on: blinking cells show their foreground. colours: the DAC to show the
  // cells in, when not the machine's own (where a fade will leave it).
  void frame(const Machine& m, bool blink_on, OutBuffer& out, const VgaDac* colours = nullptr);

  // The last frame showed cells whose foreground blinks.
  bool shows_blink() const { return shows_blink_; }
  // The terminal is large enough for the current mode (else a notice stands there).
  bool fits() const { return !notice_shown_; }
  // Rows of the mode are hidden: the terminal shows a view of the screen.
  bool rows_hidden() const { return rows_hidden_; }
  // The user moves the view by delta rows (shown at the next frame).
  void scroll(int delta) { view_.scroll(delta); }
  // The last frame turned mouse reports on (they are wanted while rows are hidden).
  bool mouse_on() const { return mouse_on_; }
  // What gives the terminal the size it had before it was asked to grow (empty: nothing).
  const char* size_undo() const { return size_request_.undo(); }

 private:
  struct Shown {
    std::uint8_t ch;
    std::uint32_t fg;  // colour key, or kAnyColour for a blank glyph
    std::uint32_t bg;
    std::uint8_t blink = kAnyBlink;  // the terminal blinks it (0 or 1; any for a blank glyph)
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  static constexpr std::uint8_t kAnyBlink = 2;
  static constexpr std::uint32_t kAnyColour = 0xfffffffe;
  static constexpr std::uint32_t kUnknown = 0xffffffff;

  // Where the markers of hidden rows go: rows above or below the view are hidden; over is
  // the column they are drawn over (-1: the column right of the screen).
  struct Markers {
    bool above, below;
    int over;
  };

  bool fit_mode(int rows, OutBuffer& out);
  void put_mouse(OutBuffer& out);
  void put_palette_slots(const VgaDac& colours, OutBuffer& out);
  void put_rows(const Machine& m, const VgaDac& colours, int top, int height, bool blink_on,
                const Markers& markers, OutBuffer& out);
  void put_markers(const Markers& markers, int height, OutBuffer& out);
  void put_cursor(const Machine& m, int cy, int height, OutBuffer& out);
  void notice(const Machine& m, OutBuffer& out);
  void move_to(int x, int y, OutBuffer& out);
  void skip_to(int x, int y, OutBuffer& out);
  void clear_screen(OutBuffer& out);
  std::uint32_t black_key() const;
  void put_colours(const Shown& now, const Glyph& g, OutBuffer& out);
  void put_marker(int x, int y, bool up, OutBuffer& out);
  int written_rows(const Machine& m, int rows, int& last);

  ColourMode mode_;
  const TermCaps* caps_ = &xterm_caps();
  const GlyphSet* glyphs_ = &utf8_glyphs();
  int acs_on_ = -1;  // the line-drawing set is in (-1: not known)
  int term_columns_ = 0, term_rows_ = 0;
  Shown shown_[kMaxRows * kColumns];
  bool full_ = true;    // repaint everything at the next frame
  int rows_shown_ = 0;  // rows of the mode last drawn
  bool notice_shown_ = false;
  bool shows_blink_ = false;
  std::uint32_t bells_ = 0;
  bool bells_known_ = false;
  // The terminal's state as the last frame left it (-1 / kUnknown: not known).
  int cur_x_ = -1, cur_y_ = -1;
  Pen pen_;
  int cursor_visible_ = -1;
  int cursor_shape_ = -1;
  FrameTraits traits_;
  bool unseen_as_blank_ = false;
  // A terminal with fewer rows than the mode: which rows it shows.
  Viewport view_;
  SizeRequest size_request_;
  bool rows_hidden_ = false;
  bool mouse_on_ = false;
  int outside_marker_[2] = {-1, -1};           // rows of the markers right of the screen (-1: none)
  cell last_cells_[kMaxRows * kColumns] = {};  // the machine's cells at the last frame
  Rgb slots_[16];  // linux_palette: the colours the console's slots were given
  bool slots_known_ = false;
};

// The screen to leave behind on the main screen, printed where the terminal's cursor is: the
// rows above the cursor's row in their colours, then its row up to the cursor, colours reset,
// so the shell's prompt continues where the program left its cursor.
void final_screen(const Machine& m, ColourMode mode, OutBuffer& out,
                  const TermCaps& caps = xterm_caps(), const GlyphSet& glyphs = utf8_glyphs());

}  // namespace con::term
