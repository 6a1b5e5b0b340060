// The ANSI renderer. Bytes go straight into video memory as they are read; a small set of
// escape sequences moves the cursor, clears and sets colours. Numbers in a sequence are read
// one or two digits at a time, which the art made for this viewer relies on.
#include "viewer/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/conio.h"

namespace view {

Renderer renderer;
con::cell scrollback_store[kScrollbackRows][con::kColumns];
RowSink row_sink = nullptr;

namespace {

constexpr int kLastCell = 65535;  // the cursor saturates here rather than wrap
constexpr int kSlots = 10;        // parameter slots of one sequence
constexpr int kDelayEvery = 20;   // bytes of text per possible output-delay wait
constexpr unsigned char kEsc = 27;

// PC colour of each ANSI colour (black red green yellow blue magenta cyan white).
constexpr std::int16_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a byte outside an escape sequence does.
enum ByteClass : unsigned char { kWrite, kEscape, kFormFeed, kRubOut, kTab, kNewLine };

constexpr auto kByteClass = [] {
  struct Table {
    ByteClass of[256] = {};
  } t;
  t.of[kEsc] = kEscape;
  t.of[12] = kFormFeed;
  t.of[8] = kRubOut;
  t.of[127] = kRubOut;
  t.of[9] = kTab;
  t.of[13] = kNewLine;
  t.of[10] = kNewLine;
  return t;
}();

constexpr bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// The cell's high byte for the current colours. A sum, truncated to 8 bits: with colours in
// their ranges the fields do not overlap, and out-of-range values must not reach the character.
con::cell attribute_bits() {
  const Renderer& r = renderer;
  const int sum = r.blink * 128 + r.bg_color * 16 + r.fg_color + r.bright;
  return con::make_cell(0, static_cast<std::uint8_t>(sum));
}

struct Parameters {
  std::int16_t slot[kSlots] = {};
  int applied = 1;  // slots that SGR applies: one more than the separators, at most ten
};

// Reads the parameters that start at s[p] and returns the index of the final byte, which may
// be the terminating NUL. Each number is one or two digits; a value below 10 moves on by one
// byte only, so the second digit of "05" is read again as the next number.
std::size_t scan_parameters(const unsigned char* s, std::size_t p, Parameters& out) {
  int k = 0;
  std::size_t separators = 0;
  for (;;) {
    const unsigned char c = s[p];
    if (!is_digit(c) && c != ';') break;
    int value = 0;  // a ';' where a number belongs makes an empty slot
    if (is_digit(c)) {
      value = c - '0';
      if (is_digit(s[p + 1])) value = value * 10 + (s[p + 1] - '0');
    }
    if (k < kSlots) out.slot[k++] = static_cast<std::int16_t>(value);  // the rest are dropped
    p += value < 10 ? 1 : 2;
    if (s[p] == ';') {
      ++separators;
      ++p;
    }
  }
  out.applied = static_cast<int>(std::min<std::size_t>(separators + 1, kSlots));
  return p;
}

void select_graphic_rendition(const Parameters& params) {
  Renderer& r = renderer;
  for (int j = 0; j < params.applied; ++j) {
    const int code = params.slot[j];
    if (code == 0) {
      r.fg_color = 7;
      r.bg_color = 0;
      r.bright = 0;
      r.blink = 0;
    } else if (code == 1) {
      r.bright = 8;
    } else if (code == 5) {
      r.blink = 1;
    } else if (code >= 30 && code <= 37) {
      r.fg_color = kAnsiToPc[code - 30];
    } else if (code >= 40 && code <= 47) {
      r.bg_color = kAnsiToPc[code - 40];
    }
  }
}

int saturate(int pos) {
  return std::min(pos, kLastCell);
}

// Blanks the 80 cells of the row holding pos; cells past the last one do not exist.
void blank_row(con::cell* video, int pos, con::cell blank) {
  const int start = pos / con::kColumns * con::kColumns;
  const int end = std::min(start + con::kColumns, kLastCell + 1);
  std::fill(video + start, video + end, blank);
}

}  // namespace

void renderer_reset() {
  renderer = Renderer{};
  std::memset(scrollback_store, 0, sizeof scrollback_store);
}

void SCROLL_UP() {
  con::cell* video = renderer.video;
  // The spill row must lie inside the 65536 cells, whatever screen_rows holds.
  const int rows = std::min<int>(renderer.screen_rows, kLastCell / con::kColumns - 1);
  // Rows 1 to screen_rows, the spill row among them, each move up by one.
  std::memmove(video, video + con::kColumns,
               static_cast<std::size_t>(rows) * con::kColumns * sizeof(con::cell));
  con::cell* spill = video + rows * con::kColumns;
  std::fill(spill, spill + con::kColumns, con::make_cell(' ', 0));
}

void PUT_CELL(int column, int row, std::uint8_t character) {
  const long index = static_cast<long>(row) * con::kColumns + column;
  if (index < 0 || index > kLastCell) return;
  renderer.video[index] = static_cast<con::cell>(attribute_bits() | character);
}

void ANSI_WRITE(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  Renderer& r = renderer;
  con::cell* const video = r.video;
  const int limit = r.screen_rows * con::kColumns;  // the cursor may rest here, no further
  const int run_limit = std::min(limit, kLastCell);
  // Cells past the spill row are dropped: a later display in more rows, which keeps video
  // memory, would otherwise bring them into view.
  const int kept_end = limit + con::kColumns;
  const int delay_ms = r.output_delay;
  // The cursor and attribute live in locals while the text is read: stores into video memory
  // could otherwise alias the 16-bit fields of the renderer and force a reload per cell.
  int pos = r.cursor_pos;
  con::cell attr = attribute_bits();

  for (std::size_t i = 0; s[i] != 0; ++i) {
    const unsigned char b = s[i];
    ByteClass what = kByteClass.of[b];
    if (what == kEscape && s[i + 1] != '[') what = kWrite;  // shows as the character 27

    switch (what) {
      case kWrite:
        if (delay_ms > 0 && i % kDelayEvery == 0) con::delay(static_cast<unsigned>(delay_ms));
        if (pos < kept_end) video[pos] = static_cast<con::cell>(attr | b);
        pos = saturate(pos + 1);
        // A run of plain characters that cannot scroll needs no check per byte.
        if (delay_ms == 0) {
          while (pos < run_limit && kByteClass.of[s[i + 1]] == kWrite && s[i + 1] != 0) {
            ++i;
            video[pos++] = static_cast<con::cell>(attr | s[i]);
          }
        }
        break;

      case kEscape: {
        Parameters params;
        i = scan_parameters(s, i + 2, params);
        const int p1 = params.slot[0];
        const int n = p1 == 0 ? 1 : p1;
        switch (s[i]) {
          case 'H':    // CUP
          case 'f': {  // HVP
            const int row = p1 == 0 ? 1 : p1;
            const int column = params.slot[1] == 0 ? 1 : params.slot[1];
            pos = (row - 1) * con::kColumns + (column - 1);
            break;
          }
          case 'A':  // CUU; stops on the top row in the same column
            pos = pos >= n * con::kColumns ? pos - n * con::kColumns : pos % con::kColumns;
            break;
          case 'B':  // CUD
            pos = saturate(pos + n * con::kColumns);
            break;
          case 'C':  // CUF; runs on into the next row
            pos = saturate(pos + n);
            break;
          case 'D':  // CUB; stops on cell 0
            pos = std::max(pos - n, 0);
            break;
          case 's':  // SCP
            r.saved_pos = static_cast<std::uint16_t>(pos);
            break;
          case 'u':  // RCP
            pos = r.saved_pos;
            break;
          case 'J':  // ED: only the whole-screen form, in the console's own colours
            if (p1 == 2) {
              con::clrscr();
              pos = 0;
            }
            break;
          case 'K':  // EL: the whole row, whatever the parameters
            if (pos < kept_end) blank_row(video, pos, static_cast<con::cell>(attr | ' '));
            break;
          case 'm':  // SGR
            select_graphic_rendition(params);
            attr = attribute_bits();
            break;
          case '?':  // ESC [ ? 7 h (wrap at the line end) is what the renderer always does
            if (s[i + 1] == '7' && s[i + 2] == 'h') i += 2;
            break;
          default:  // unknown final byte: consumed without effect
            break;
        }
        break;
      }

      case kFormFeed:  // clears the screen, the cursor stays
        con::clrscr();
        break;

      case kRubOut:  // blanks the cell before the cursor, which stays
        if (pos > 0 && pos <= kept_end) video[pos - 1] = static_cast<con::cell>(attr | ' ');
        break;

      case kTab:
        pos = saturate((pos + 7) / 8 * 8);
        break;

      case kNewLine:  // start of the next row; on a row start, one row down
        pos = saturate((pos / con::kColumns + 1) * con::kColumns);
        break;
    }

    // Scroll check: at most one row per step, so a cursor far below comes back step by step.
    if (pos > limit) {
      if (r.scrollback_off == 0 && r.scrollback_rows >= 0 && r.scrollback_rows < kScrollbackRows) {
        std::memcpy(scrollback_store[r.scrollback_rows], video, sizeof scrollback_store[0]);
        ++r.scrollback_rows;
      }
      if (row_sink != nullptr) row_sink(video);
      SCROLL_UP();
      pos -= con::kColumns;
    }

    if (s[i] == 0) break;  // a sequence cut off by the end of the text
  }
  r.cursor_pos = static_cast<std::uint16_t>(pos);
}

}  // namespace view
