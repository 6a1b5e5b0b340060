// The renderer's rules, apart from how a text is walked: what each byte and each sequence does,
// the colour fields as one word, and the memo of what short sequences do. Private to the
// renderer, which is one translation unit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "viewer/renderer.h"

namespace view {
namespace {

constexpr int kLastCell = 65535;  // the cursor saturates here rather than wrap
constexpr int kSlots = 10;        // parameter slots of one sequence
constexpr int kDelayEvery = 20;   // bytes of text per possible output-delay wait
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

// Each colour field's share of the attribute byte, (value * weight) & 0xff, in the field's own 16
// bits. An SGR sequence changes the shares with the same and-or as the fields, and the byte is
// their sum, which one multiply gathers in the top 16 bits: each share is below 256, so no sum of
// them carries into the next 16 bits.
std::uint64_t shares_of(std::uint64_t c) {
  const auto share = [c](ColourField f, unsigned weight) {
    const auto value = static_cast<unsigned>(c >> shift_of(f));
    return field(f, static_cast<std::uint16_t>(value * weight & 0xff));
  };
  return share(kFg, 1) | share(kBg, 16) | share(kBlink, 128) | share(kBright, 1);
}

std::uint8_t attribute_of_shares(std::uint64_t shares) {
  return static_cast<std::uint8_t>((shares * 0x0001000100010001u) >> 48);
}

// With every field in its range (fg and bg 0 to 7, blink 0 or 1, bright 0 or 8), which every
// SGR code keeps, the fields take bits of their own in the attribute, and a code is an and-or on
// the attribute alone.
bool colours_in_ranges(std::uint64_t c) {
  const auto value = [c](ColourField f) { return static_cast<std::uint16_t>(c >> shift_of(f)); };
  return value(kFg) < 8 && value(kBg) < 8 && value(kBlink) < 2 &&
         (value(kBright) == 0 || value(kBright) == 8);
}

// The fields, all in their ranges, of an attribute in the cell's high byte.
std::uint64_t colours_of_attribute(con::cell attr) {
  const unsigned a = attr >> 8;
  return field(kFg, static_cast<std::uint16_t>(a & 0x07)) |
         field(kBg, static_cast<std::uint16_t>(a >> 4 & 0x07)) |
         field(kBlink, static_cast<std::uint16_t>(a >> 7)) |
         field(kBright, static_cast<std::uint16_t>(a & 0x08));
}

// The attribute's bits of the fields a code keeps, in the cell's high byte.
std::uint16_t attribute_bits_kept(std::uint64_t keep) {
  const auto kept = [keep](ColourField f, unsigned bits) {
    return (keep >> shift_of(f) & 0xffff) != 0 ? bits << 8 : 0;
  };
  return static_cast<std::uint16_t>(kept(kFg, 0x07) | kept(kBg, 0x70) | kept(kBlink, 0x80) |
                                    kept(kBright, 0x08));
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
  std::uint64_t share_set = 0;  // shares_of(colours.set): the shares the colours set
  // The same on the attribute itself, for colours all in their ranges (cell bits).
  std::uint16_t attribute_keep = 0xffff;
  std::uint16_t attribute_set = 0;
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
      a.share_set = shares_of(p.sgr.set);
      a.attribute_keep = attribute_bits_kept(p.sgr.keep);
      a.attribute_set = attribute_of(p.sgr.set);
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

// What the sequence whose parameters start at s[p] and whose final byte is s[at] does, read
// from its bytes.
inline Action action_of(const unsigned char* s, std::size_t p, std::size_t at) {
  Parameters params;
  scan_parameters(s, p, params);
  return make_action(params, s[at]);
}

// Art repeats a few dozen sequences ("ESC[0m", "ESC[1;30m", "ESC[22H"), so what a short one does
// is kept by its bytes: its parameters and final byte, at most this many in all. What a
// sequence does depends on its bytes alone, so the memo is never cleared.
constexpr unsigned kMemoKeyBytes = 8;
constexpr int kMemoBits = 9;
Action action_memo[1 << kMemoBits];

// The bytes of a memo key, the parameters and the final byte, as the mask of the first count + 1
// bytes in memory: the low end of the word on a little-endian machine.
constexpr auto kKeyMask = [] {
  struct Table {
    std::uint64_t of[kMemoKeyBytes] = {};
  } t;
  for (unsigned count = 0; count < kMemoKeyBytes; ++count) {
    const unsigned bits = 8 * (count + 1);
    const std::uint64_t low = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    t.of[count] = std::endian::native == std::endian::little ? low : ~(~std::uint64_t{0} >> bits);
  }
  return t;
}();

// The action of the sequence whose parameters start at s[p], count bytes of them (fewer than
// kMemoKeyBytes) and the final byte read from w (the same bytes, 16 of them readable).
[[gnu::always_inline]] inline const Action& memo_action(const unsigned char* s, std::size_t p,
                                                        const unsigned char* w, unsigned count) {
  std::uint64_t key;
  std::memcpy(&key, w, sizeof key);
  key &= kKeyMask.of[count];
  Action& memo = action_memo[(key * 0x9e3779b97f4a7c15u) >> (64 - kMemoBits)];
  if (memo.key != key) [[unlikely]] {
    memo = action_of(s, p, p + count);
    memo.key = key;
  }
  return memo;
}

// Longer sequences, of 8 to 15 parameter bytes (a few art files set several colours at once
// in each), are kept in a smaller memo by their first 16 bytes.
constexpr int kLongMemoBits = 6;
struct LongMemo {
  std::uint64_t key_end = ~std::uint64_t{0};  // the key's bytes past the first 8
  Action action;                              // its key: the first 8
};
LongMemo long_action_memo[1 << kLongMemoBits];

// As memo_action, for count from kMemoKeyBytes to 2 * kMemoKeyBytes - 1.
inline const Action& long_memo_action(const unsigned char* s, std::size_t p, const unsigned char* w,
                                      unsigned count) {
  std::uint64_t key;
  std::uint64_t key_end;
  std::memcpy(&key, w, sizeof key);
  std::memcpy(&key_end, w + sizeof key, sizeof key_end);
  key_end &= kKeyMask.of[count - kMemoKeyBytes];
  LongMemo& memo = long_action_memo[((key ^ key_end * 0xff51afd7ed558ccdu) * 0x9e3779b97f4a7c15u) >>
                                    (64 - kLongMemoBits)];
  if (memo.action.key != key || memo.key_end != key_end) [[unlikely]] {
    memo.action = action_of(s, p, p + count);
    memo.action.key = key;
    memo.key_end = key_end;
  }
  return memo.action;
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
}  // namespace view
