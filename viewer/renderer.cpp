// The ANSI renderer. Bytes go straight into video memory as they are read; a small set of
// escape sequences moves the cursor, clears and sets colours. Numbers in a sequence are read
// one or two digits at a time, which the art made for this viewer relies on.
#include "viewer/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/conio.h"
#include "viewer/renderer_scan.h"

namespace view {

Renderer renderer;
con::cell scrollback_store[kScrollbackRows][con::kColumns];
RowSink row_sink = nullptr;
DelayHook after_delay = nullptr;
RendererScan renderer_scan = RendererScan::kVector;

namespace {

constexpr int kLastCell = 65535;  // the cursor saturates here rather than wrap
constexpr int kSlots = 10;        // parameter slots of one sequence
constexpr int kDelayEvery = 20;   // bytes of text per possible output-delay wait

constexpr bool is_digit(unsigned char c) {
  return static_cast<unsigned>(c - '0') <= 9;
}

// The colour fields (fg_color, bg_color, blink, bright) as one word while a text is read, 16 bits
// each from the low end, so that an SGR code is one and-or on it. A local: stores into video
// memory could otherwise alias the renderer's 16-bit fields and force a reload per cell.
using Colours = std::uint64_t;
enum ColourField { kFg, kBg, kBlink, kBright };

constexpr Colours field(ColourField f, int value) {
  return static_cast<Colours>(static_cast<std::uint16_t>(value)) << (16 * f);
}

constexpr std::int16_t field_of(Colours c, ColourField f) {
  return static_cast<std::int16_t>(c >> (16 * f));
}

Colours colours_of(const Renderer& r) {
  return field(kFg, r.fg_color) | field(kBg, r.bg_color) | field(kBlink, r.blink) |
         field(kBright, r.bright);
}

// The cell's high byte: blink * 128 + bg_color * 16 + fg_color + bright, truncated to 8 bits (with
// colours in their ranges the fields do not overlap, and out-of-range values must not reach the
// character). Only each field's low 8 bits reach the byte, and one multiply gathers their
// weighted sum in the word's top 16 bits, where nothing below carries into it.
con::cell attribute_of(Colours c) {
  constexpr Colours kWeights = (Colours{1} << 48) | (Colours{16} << 32) | (Colours{128} << 16) | 1;
  const Colours sum = (c & 0x00ff00ff00ff00ffu) * kWeights;
  return static_cast<con::cell>((sum >> 48 & 0xff) << 8);
}

// What an SGR code does: the fields it leaves, and the new values of the others.
struct SgrCode {
  Colours keep = ~Colours{0};
  Colours set = 0;
};

// Every code a slot can hold (numbers have at most two digits); the others do nothing.
constexpr auto kSgr = [] {
  struct Table {
    SgrCode code[100];
  } t;
  t.code[0] = {0, field(kFg, 7)};  // reset
  t.code[1] = {~field(kBright, 0xffff), field(kBright, 8)};
  t.code[5] = {~field(kBlink, 0xffff), field(kBlink, 1)};
  for (int c = 0; c < 8; ++c) {
    t.code[30 + c] = {~field(kFg, 0xffff), field(kFg, con::ansi_to_pc(c))};
    t.code[40 + c] = {~field(kBg, 0xffff), field(kBg, con::ansi_to_pc(c))};
  }
  return t;
}();

struct Parameters {
  std::uint8_t slot[kSlots] = {};
  int applied = 1;  // slots that SGR applies: one more than the separators, at most ten
};

// Reads the parameters that start at s[p] and returns the index of the final byte, which may
// be the terminating NUL. Each number is one or two digits; a value below 10 moves on by one
// byte only, so the second digit of "05" is read again as the next number.
std::size_t scan_parameters(const unsigned char* s, std::size_t p, Parameters& out) {
  int k = 0;
  int separators = 0;
  for (;;) {
    const unsigned char c = s[p];
    int value = 0;  // a ';' where a number belongs makes an empty slot
    if (is_digit(c)) {
      value = c - '0';
      if (is_digit(s[p + 1])) value = value * 10 + (s[p + 1] - '0');
    } else if (c != ';') {
      break;
    }
    if (k < kSlots) out.slot[k++] = static_cast<std::uint8_t>(value);  // the rest are dropped
    p += value < 10 ? 1 : 2;
    if (s[p] == ';') {
      ++separators;
      ++p;
    }
  }
  out.applied = std::min(separators + 1, kSlots);
  return p;
}

Colours select_graphic_rendition(const Parameters& params, Colours c) {
  for (int j = 0; j < params.applied; ++j) {
    const SgrCode& code = kSgr.code[params.slot[j]];
    c = (c & code.keep) | code.set;
  }
  return c;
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
  // Rows 1 to screen_rows, the spill row among them, each move up by one: a row at a time, as
  // copies that do not overlap, which is faster than one move of copies this close together.
  for (int row = 0; row < rows; ++row) {
    con::cell* to = video + row * con::kColumns;
    std::memcpy(to, to + con::kColumns, con::kColumns * sizeof(con::cell));
  }
  con::cell* spill = video + rows * con::kColumns;
  std::fill(spill, spill + con::kColumns, con::make_cell(' ', 0));
}

void PUT_CELL(int column, int row, std::uint8_t character) {
  const long index = static_cast<long>(row) * con::kColumns + column;
  if (index < 0 || index > kLastCell) return;
  renderer.video[index] = static_cast<con::cell>(attribute_of(colours_of(renderer)) | character);
}

void ANSI_WRITE(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const std::size_t length = std::strlen(text);
  Renderer& r = renderer;
  con::cell* const video = r.video;
  const int limit = r.screen_rows * con::kColumns;  // the cursor may rest here, no further
  // Cells past the spill row are dropped: a later display in more rows, which keeps video
  // memory, would otherwise bring them into view.
  const int kept_end = limit + con::kColumns;
  int delay_ms = r.output_delay;
  // Runs of characters stop where one scrolls; with an output delay every character is a step
  // of its own.
  const auto run_end_for = [limit](int delay) {
    return delay > 0 ? -1 : std::min(limit, kLastCell);
  };
  int run_end = run_end_for(delay_ms);
  const bool vector = renderer_scan == RendererScan::kVector;
  int pos = r.cursor_pos;
  Colours colours = colours_of(r);
  con::cell attr = attribute_of(colours);

  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = s[i];
    ByteClass what = kByteClass.of[b];
    if (what == kEscape && s[i + 1] != '[') what = kWrite;  // shows as the character 27

    if (what == kWrite) {
      // A run of plain characters that cannot scroll needs no check per byte.
      if (pos < run_end) {
        const int room = static_cast<int>(std::min<std::size_t>(run_end - pos, length - i));
        const int n = vector ? put_plain_run(video + pos, s + i, room, attr)
                             : put_plain_bytes(video + pos, s + i, room, attr);
        if (n > 0) {
          pos += n;
          i += static_cast<std::size_t>(n) - 1;
          continue;  // a run never scrolls
        }
      }
      if (delay_ms > 0 && i % kDelayEvery == 0) {
        con::delay(static_cast<unsigned>(delay_ms));
        if (after_delay != nullptr) {
          after_delay();
          delay_ms = r.output_delay;
          run_end = run_end_for(delay_ms);
        }
      }
      if (pos < kept_end) video[pos] = static_cast<con::cell>(attr | b);
      pos = saturate(pos + 1);
    } else if (what == kEscape) {
      Parameters params;
      i = scan_parameters(s, i + 2, params);
      const int p1 = params.slot[0];
      const int n = p1 == 0 ? 1 : p1;
      switch (s[i]) {
        case 'm':  // SGR
          colours = select_graphic_rendition(params, colours);
          attr = attribute_of(colours);
          break;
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
        case '?':  // ESC [ ? 7 h (wrap at the line end) is what the renderer always does
          if (s[i + 1] == '7' && s[i + 2] == 'h') i += 2;
          break;
        default:  // unknown final byte, or the end of the text: consumed without effect
          break;
      }
    } else {
      switch (what) {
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

        case kWrite:
        case kEscape:
        case kEnd:  // never inside the text
          break;
      }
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
  }
  r.cursor_pos = static_cast<std::uint16_t>(pos);
  r.fg_color = field_of(colours, kFg);
  r.bg_color = field_of(colours, kBg);
  r.blink = field_of(colours, kBlink);
  r.bright = field_of(colours, kBright);
}

}  // namespace view
