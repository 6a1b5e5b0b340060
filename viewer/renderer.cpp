// The ANSI renderer. Bytes go straight into video memory as they are read; a small set of
// escape sequences moves the cursor, clears and sets colours. Numbers in a sequence are read
// one or two digits at a time, which the art made for this viewer relies on.
//
// Art is mostly short runs of characters between short sequences, so the loop is built to take
// a few bytes at a time without a branch it cannot predict: a run is written 16 cells at a time
// whatever its length (the cells past it written back as they were), and a sequence's meaning is
// looked up by its bytes in a memo, as one colour and-or or one cursor move.
#include "viewer/renderer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__) && !defined(TVK_RENDERER_PORTABLE)
#include <emmintrin.h>
#define TVK_RENDERER_SSE2 1
#endif

#include "console/conio.h"

namespace view {

Renderer renderer;
con::cell scrollback_store[kScrollbackRows][con::kColumns];
RowSink row_sink = nullptr;

namespace {

constexpr int kLastCell = 65535;  // the cursor saturates here rather than wrap
constexpr int kSlots = 10;        // parameter slots of one sequence
constexpr int kDelayEvery = 20;   // bytes of text per possible output-delay wait
constexpr int kWide = 16;         // bytes looked at, and cells written, at a time
constexpr unsigned char kEsc = 27;

// PC colour of each ANSI colour (black red green yellow blue magenta cyan white).
constexpr std::int16_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a byte outside an escape sequence does. Plain bytes are written as characters; so is an
// ESC that does not start a sequence.
enum ByteClass : unsigned char { kWrite, kEscape, kFormFeed, kRubOut, kTab, kNewLine, kEnd };

constexpr auto kByteClass = [] {
  struct Table {
    ByteClass of[256] = {};
  } t;
  t.of[0] = kEnd;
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
  return static_cast<unsigned>(c - '0') <= 9;
}

[[maybe_unused]] constexpr bool is_parameter(unsigned char c) {
  return is_digit(c) || c == ';';
}

// The colour fields (fg_color, bg_color, blink, bright: four 16-bit fields in a row) are kept
// as one 64-bit word while a text is read, a field per 16 bits, so that each SGR code, and each
// whole SGR sequence, is one and-or on it.
static_assert(offsetof(Renderer, bg_color) == offsetof(Renderer, fg_color) + 2 &&
              offsetof(Renderer, blink) == offsetof(Renderer, fg_color) + 4 &&
              offsetof(Renderer, bright) == offsetof(Renderer, fg_color) + 6);
enum ColourField { kFg, kBg, kBlink, kBright };

// Where a field lies in the word copied from the struct: its place in memory, counted from the
// low end on a little-endian machine and from the high end on a big-endian one.
constexpr int shift_of(ColourField f) {
  return 16 * (std::endian::native == std::endian::little ? f : 3 - f);
}

constexpr std::uint64_t field(ColourField f, std::uint16_t value) {
  return static_cast<std::uint64_t>(value) << shift_of(f);
}

std::uint64_t load_colours(const Renderer& r) {
  std::uint64_t c;
  std::memcpy(&c, &r.fg_color, sizeof c);
  return c;
}

void store_colours(Renderer& r, std::uint64_t c) {
  std::memcpy(&r.fg_color, &c, sizeof c);
}

// The cell's high byte for the colours. A sum, truncated to 8 bits: with colours in their ranges
// the fields do not overlap, and out-of-range values must not reach the character. Only each
// field's low bits reach the low 8 bits of the sum, so the fields' sign does not matter.
con::cell attribute_of(std::uint64_t c) {
  const auto fg = static_cast<unsigned>(c >> shift_of(kFg));
  const auto bg = static_cast<unsigned>(c >> shift_of(kBg));
  const auto blink = static_cast<unsigned>(c >> shift_of(kBlink));
  const auto bright = static_cast<unsigned>(c >> shift_of(kBright));
  return static_cast<con::cell>(((blink * 128 + bg * 16 + fg + bright) & 0xff) << 8);
}

con::cell attribute_bits() {
  return attribute_of(load_colours(renderer));
}

struct ColourCode {
  std::uint64_t keep = ~std::uint64_t{0};  // the fields the code leaves
  std::uint64_t set = 0;                   // the new values of the others
};

// One code after another is again one and-or.
constexpr ColourCode then(ColourCode first, ColourCode next) {
  return {first.keep & next.keep, (first.set & next.keep) | next.set};
}

// Every code a slot can hold (numbers have at most two digits).
constexpr auto kSgr = [] {
  struct Table {
    ColourCode code[100];
  } t;
  t.code[0] = {0, field(kFg, 7)};
  t.code[1] = {~field(kBright, 0xffff), field(kBright, 8)};
  t.code[5] = {~field(kBlink, 0xffff), field(kBlink, 1)};
  for (int c = 0; c < 8; ++c) {
    t.code[30 + c] = {~field(kFg, 0xffff), field(kFg, static_cast<std::uint16_t>(kAnsiToPc[c]))};
    t.code[40 + c] = {~field(kBg, 0xffff), field(kBg, static_cast<std::uint16_t>(kAnsiToPc[c]))};
  }
  return t;
}();

// What a sequence's parameters mean to the final bytes that read them: the first two numbers,
// and what SGR would do to the colours.
struct Parameters {
  int first = 0;
  int second = 0;
  ColourCode sgr;
};

// Reads the parameters that start at s[p] and returns the index of the final byte, which may
// be the terminating NUL. Each number is one or two digits; a value below 10 moves on by one
// byte only, so the second digit of "05" is read again as the next number. SGR applies one
// slot more than there are separators, at most ten, so a trailing ';' adds a 0 (reset).
std::size_t scan_parameters(const unsigned char* s, std::size_t p, Parameters& out) {
  int slot[kSlots + 1] = {};  // the last one takes the numbers past the tenth
  int k = 0;
  int separators = 0;
  for (;;) {
    const unsigned char c = s[p];
    int value = 0;  // a ';' where a number belongs makes an empty slot
    if (is_digit(c)) {
      const int first = c - '0';
      const int pair = first * 10 + (s[p + 1] - '0');
      value = is_digit(s[p + 1]) ? pair : first;
    } else if (c != ';') {
      break;
    }
    slot[k] = value;
    k += k < kSlots;  // the rest land in the spare slot and are dropped
    p += value < 10 ? 1 : 2;
    const bool separator = s[p] == ';';
    separators += separator;
    p += separator;
  }
  out.first = slot[0];
  out.second = slot[1];
  out.sgr = ColourCode{};
  const int applied = std::min(separators + 1, kSlots);
  for (int j = 0; j < applied; ++j) out.sgr = then(out.sgr, kSgr.code[slot[j]]);
  return p;
}

// What one whole sequence does, so that most take no branch on their final byte: the colours'
// and-or (SGR), a move of the cursor to min(max(from + move_add, 0), last cell) with from the
// cursor or, for CUP, cell 0, a save or a restore. The rest (CUU, ED, EL, the ? form) are done
// by their final byte.
struct Action {
  enum Flag : std::uint8_t { kMove = 1, kFromCursor = 2, kSave = 4, kRestore = 8, kByFinal = 16 };
  std::uint64_t key = ~std::uint64_t{0};  // in the memo: the sequence's bytes; no key is ~0
  ColourCode colours;
  std::int32_t move_add = 0;
  std::int16_t first = 0;  // the first number, for the final bytes done one by one
  std::uint8_t flags = 0;  // none: colours only (SGR), or no effect
};

Action make_action(const Parameters& p, unsigned char final_byte) {
  Action a;
  a.first = static_cast<std::int16_t>(p.first);
  const int n = p.first == 0 ? 1 : p.first;
  switch (final_byte) {
    case 'm':  // SGR
      a.colours = p.sgr;
      break;
    case 'H':    // CUP
    case 'f': {  // HVP
      const int row = p.first == 0 ? 1 : p.first;
      const int column = p.second == 0 ? 1 : p.second;
      a.flags = Action::kMove;
      a.move_add = (row - 1) * con::kColumns + (column - 1);
      break;
    }
    case 'B':  // CUD
      a.flags = Action::kMove | Action::kFromCursor;
      a.move_add = n * con::kColumns;
      break;
    case 'C':  // CUF; runs on into the next row
      a.flags = Action::kMove | Action::kFromCursor;
      a.move_add = n;
      break;
    case 'D':  // CUB; stops on cell 0
      a.flags = Action::kMove | Action::kFromCursor;
      a.move_add = -n;
      break;
    case 's':  // SCP
      a.flags = Action::kSave;
      break;
    case 'u':  // RCP
      a.flags = Action::kRestore;
      break;
    case 'A':
    case 'J':
    case 'K':
    case '?':
      a.flags = Action::kByFinal;
      break;
    default:  // unknown final byte, or the end of the text: consumed without effect
      break;
  }
  return a;
}

// Art repeats a few dozen sequences ("ESC[0m", "ESC[1;30m", "ESC[22H"), so what a short one does
// is kept by its bytes: its parameters and final byte, at most this many in all. What a
// sequence does depends on its bytes alone, so the memo is never cleared.
constexpr unsigned kMemoKeyBytes = 8;
constexpr int kMemoBits = 9;
Action action_memo[1 << kMemoBits];

// The number of parameter bytes at the start of 16 readable bytes, up to kMemoKeyBytes (more
// say "too long for the memo").
[[gnu::always_inline]] inline unsigned parameter_bytes(const unsigned char* w) {
#if defined(TVK_RENDERER_SSE2)
  // Parameter bytes are '0' to ';' but for ':'.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
  const __m128i above = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i in_range = _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(11)), above);
  const __m128i colon = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':'));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(colon, in_range)));
  return static_cast<unsigned>(std::countr_one(mask));
#else
  unsigned count = 0;
  while (count < kMemoKeyBytes && is_parameter(w[count])) ++count;
  return count;
#endif
}

// The action of the sequence whose parameters start at s[p], count bytes of them (fewer than
// kMemoKeyBytes) and the final byte read from w (the same bytes, 16 of them readable).
[[gnu::always_inline]] inline const Action& memo_action(const unsigned char* s, std::size_t p,
                                                        const unsigned char* w, unsigned count) {
  std::uint64_t key;
  std::memcpy(&key, w, sizeof key);
  // The parameters and the final byte: the first count + 1 bytes in memory, at the low end of
  // the word on a little-endian machine. Two shifts, as one of 64 bits is undefined.
  const unsigned half = 4 * (count + 1);
  if constexpr (std::endian::native == std::endian::little) {
    key &= ~((~std::uint64_t{0} << half) << half);
  } else {
    key &= ~((~std::uint64_t{0} >> half) >> half);
  }
  Action& memo = action_memo[(key * 0x9e3779b97f4a7c15u) >> (64 - kMemoBits)];
  if (memo.key != key) [[unlikely]] {
    Parameters params;
    scan_parameters(s, p, params);
    memo = make_action(params, s[p + count]);
    memo.key = key;
  }
  return memo;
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

#if defined(TVK_RENDERER_SSE2)
// Lane masks for the first n of 16 cells, n = 0 to 16.
struct alignas(16) FirstCells {
  std::uint16_t lane[kWide + 1][kWide];
};
constexpr FirstCells kFirstCells = [] {
  FirstCells t{};
  for (int n = 0; n <= kWide; ++n)
    for (int c = 0; c < n; ++c) t.lane[n][c] = 0xffff;
  return t;
}();

// Plain bytes among 16: every one but NUL, ESC, DEL and the controls the renderer acts on
// (8 to 13 but for 11).
[[gnu::always_inline]] inline unsigned plain_bytes(__m128i b) {
  const __m128i from8 = _mm_sub_epi8(b, _mm_set1_epi8(8));
  const __m128i controls =
      _mm_andnot_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(11)),
                       _mm_cmpeq_epi8(_mm_min_epu8(from8, _mm_set1_epi8(5)), from8));
  const __m128i others = _mm_or_si128(
      _mm_cmpeq_epi8(b, _mm_setzero_si128()),
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(kEsc)), _mm_cmpeq_epi8(b, _mm_set1_epi8(127))));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, others))) & 0xffff;
}
#endif

#if defined(TVK_RENDERER_SSE2)
using Lanes = __m128i;  // the attribute byte in each lane
Lanes attribute_lanes(con::cell attr) {
  return _mm_set1_epi8(static_cast<char>(attr >> 8));
}
#else
struct Lanes {};
Lanes attribute_lanes(con::cell) {
  return {};
}
#endif

// Writes the run of plain bytes at the start of w (16 readable bytes; it may be empty) into the
// 16 cells from cells on, at most room of them, and returns its length. The cells past the run
// are written back as they were, so a run of any length up to 16 costs no branch.
[[gnu::always_inline]] inline int write_run(con::cell* cells, const unsigned char* w, int room,
                                            [[maybe_unused]] con::cell attr,
                                            [[maybe_unused]] const Lanes& high) {
#if defined(TVK_RENDERER_SSE2)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
  const int n = std::min(std::countr_one(plain_bytes(bytes)), room);
  const auto* first = reinterpret_cast<const __m128i*>(kFirstCells.lane[n]);
  auto* at = reinterpret_cast<__m128i*>(cells);
  const __m128i lo = _mm_unpacklo_epi8(bytes, high);
  const __m128i hi = _mm_unpackhi_epi8(bytes, high);
  const __m128i mask_lo = _mm_load_si128(first);
  const __m128i mask_hi = _mm_load_si128(first + 1);
  _mm_storeu_si128(
      at, _mm_or_si128(_mm_and_si128(mask_lo, lo), _mm_andnot_si128(mask_lo, _mm_loadu_si128(at))));
  _mm_storeu_si128(at + 1, _mm_or_si128(_mm_and_si128(mask_hi, hi),
                                        _mm_andnot_si128(mask_hi, _mm_loadu_si128(at + 1))));
  return n;
#else
  int n = 0;
  while (n < std::min(room, kWide) && kByteClass.of[w[n]] == kWrite) {
    cells[n] = static_cast<con::cell>(attr | w[n]);
    ++n;
  }
  return n;
#endif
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

namespace {

// Texts up to this long are copied with 16 NULs after them, so that 16 bytes can be read from
// any index without a check; longer ones are read through a check on each such read.
constexpr std::size_t kCopied = 4096;

template <bool kPadded>
void write_text(const unsigned char* s, std::size_t length) {
  Renderer& r = renderer;
  con::cell* const video = r.video;
  const int limit = r.screen_rows * con::kColumns;  // the cursor may rest here, no further
  // Runs stop here, where a character scrolls; they are written whole only where 16 cells fit,
  // and, with an output delay, never.
  const int run_limit = std::min(limit, kLastCell);
  const int wide_limit = r.output_delay > 0 ? 0 : std::min(run_limit, kLastCell + 1 - kWide);
  // Cells past the spill row are dropped: a later display in more rows, which keeps video
  // memory, would otherwise bring them into view.
  const int kept_end = limit + con::kColumns;
  const int delay_ms = r.output_delay;
  // The cursor and colours live in locals while the text is read: stores into video memory
  // could otherwise alias the 16-bit fields of the renderer and force a reload per cell.
  int pos = r.cursor_pos;
  int saved = r.saved_pos;
  std::uint64_t colours = load_colours(r);
  con::cell attr = attribute_of(colours);
  Lanes high = attribute_lanes(attr);

  // Unpadded, near its end, 16 bytes are read from a copy of the text's last 16 bytes
  // followed by NULs.
  alignas(16) unsigned char tail[2 * kWide] = {};
  if constexpr (!kPadded) {
    const std::size_t tail_bytes = std::min<std::size_t>(length, kWide);
    std::memcpy(tail + kWide - tail_bytes, s + length - tail_bytes, tail_bytes);
  }
  const auto bytes_at = [&](std::size_t i) {
    if constexpr (kPadded) return s + i;
    return i + kWide <= length ? s + i : tail + (i + kWide - length);
  };

  Action slow;  // a sequence too long for the memo
  std::size_t i = 0;
  while (i < length) {
    if (pos < wide_limit) {
      // A run of plain characters, possibly none, that cannot scroll.
      const int n = write_run(video + pos, bytes_at(i), run_limit - pos, attr, high);
      pos += n;
      i += static_cast<std::size_t>(n);
      if (n == kWide) continue;
    }

    // The byte after a run: the NUL at the end, a sequence, a control, or a character that
    // scrolls or waits.
    const unsigned char b = s[i];
    if (b == kEsc && s[i + 1] == '[') {
      const std::size_t p = i + 2;
      const unsigned char* w = bytes_at(p);
      const unsigned count = parameter_bytes(w);
      const Action* a = &slow;
      std::size_t at = p + count;
      if (count < kMemoKeyBytes) [[likely]] {
        a = &memo_action(s, p, w, count);
      } else {
        Parameters params;
        at = scan_parameters(s, p, params);
        slow = make_action(params, s[at]);
      }
      const unsigned flags = a->flags;
      if (flags == 0) {  // colours only: SGR, or no effect
        colours = (colours & a->colours.keep) | a->colours.set;
        attr = attribute_of(colours);
        high = attribute_lanes(attr);
      } else if (flags & Action::kByFinal) {
        const int n = a->first == 0 ? 1 : a->first;
        switch (s[at]) {
          case 'A':  // CUU; stops on the top row in the same column
            pos = pos >= n * con::kColumns ? pos - n * con::kColumns : pos % con::kColumns;
            break;
          case 'J':  // ED: only the whole-screen form, in the console's own colours
            if (a->first == 2) {
              con::clrscr();
              pos = 0;
            }
            break;
          case 'K':  // EL: the whole row, whatever the parameters
            if (pos < kept_end) blank_row(video, pos, static_cast<con::cell>(attr | ' '));
            break;
          case '?':  // ESC [ ? 7 h (wrap at the line end) is what the renderer always does
            if (s[at + 1] == '7' && s[at + 2] == 'h') at += 2;
            break;
          default:
            break;
        }
      } else if (flags & Action::kSave) {
        saved = pos;
      } else if (flags & Action::kRestore) {
        pos = saved;
      } else {
        const int from = pos & -static_cast<int>((flags & Action::kFromCursor) != 0);
        pos = std::clamp(from + a->move_add, 0, kLastCell);
      }
      i = at + 1;
    } else {
      switch (kByteClass.of[b]) {
        case kWrite:
        case kEscape:  // an ESC alone shows as the character 27
          if (delay_ms > 0 && i % kDelayEvery == 0) con::delay(static_cast<unsigned>(delay_ms));
          if (pos < kept_end) video[pos] = static_cast<con::cell>(attr | b);
          pos = saturate(pos + 1);
          break;
        case kNewLine:  // start of the next row; on a row start, one row down
          pos = saturate((pos / con::kColumns + 1) * con::kColumns);
          break;
        case kTab:
          pos = saturate((pos + 7) / 8 * 8);
          break;
        case kRubOut:  // blanks the cell before the cursor, which stays
          if (pos > 0 && pos <= kept_end) video[pos - 1] = static_cast<con::cell>(attr | ' ');
          break;
        case kFormFeed:  // clears the screen, the cursor stays
          con::clrscr();
          break;
        case kEnd:  // the text's end, after a run
          break;
      }
      ++i;
    }

    // Scroll check: at most one row per step, so a cursor far below comes back step by step.
    if (pos > limit) [[unlikely]] {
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
  r.saved_pos = static_cast<std::uint16_t>(saved);
  store_colours(r, colours);
}

}  // namespace

void ANSI_WRITE(const char* text) {
  const std::size_t length = std::strlen(text);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (length > kCopied) return write_text<false>(s, length);
  alignas(16) unsigned char copy[kCopied + 2 * kWide];
  std::memcpy(copy, s, length);
  std::memset(copy + length, 0, 2 * kWide);
  write_text<true>(copy, length);
}

}  // namespace view
