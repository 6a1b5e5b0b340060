// The renderer's state while it reads a text, and what each step does to it: a character, a
// sequence, a control, the scroll. Private to the renderer, which is one translation unit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/conio.h"
#include "viewer/renderer.h"
#include "viewer/renderer_rules.h"

namespace view {
namespace {

constexpr int kWide = 16;  // bytes looked at, and cells written, at a time

// Texts up to this long are copied with NULs after them, so that wide reads need no check;
// longer ones are read through a check on each such read.
constexpr std::size_t kCopied = 4096;
constexpr std::size_t kBlock = 64;  // bytes classified at a time into one word of each mask
constexpr std::size_t kPadding = kBlock + 2 * kWide;
constexpr std::size_t kCopySize = kCopied + kPadding + kBlock;  // room to copy whole blocks

// The masks of 64 bytes of text, a bit per byte: bytes that end a run (NUL, ESC, DEL and the
// controls the renderer acts on), parameter bytes ('0' to ';' but ':'), and ESC followed by '['.
struct Masks {
  std::uint64_t stop = 0;
  std::uint64_t parameter = 0;
  std::uint64_t sequence = 0;
};

// In the list of stops: the stop is an ESC that starts a sequence. Stops lie below it.
constexpr std::uint16_t kSequenceStop = 0x8000;
constexpr std::uint16_t kStopPlace = kSequenceStop - 1;
static_assert(kCopied + 1 <= kStopPlace);

// Adds a + b + carry, leaving the carry out in carry.
inline std::uint64_t add_carry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  const std::uint64_t sum = a + b;
  const std::uint64_t total = sum + carry;
  carry = static_cast<std::uint64_t>(sum < a) | static_cast<std::uint64_t>(total < sum);
  return total;
}

// The renderer's state while a text is read, with what follows from screen_rows and the output
// delay. The cursor and the colours' shares live here rather than in the struct: stores into
// video memory could otherwise alias the 16-bit fields of the renderer and force a reload per
// cell. Every member function is inlined, so that they stay in registers. The saved position and
// the colour fields, which only sequences read and write, stay in the struct, to leave the
// registers to what each cell needs; fields in their ranges are written back from the attribute
// at the end.
//
// kInRanges: every colour field starts in its range, so that the colours are kept as the
// attribute itself (colours_in_ranges); otherwise as the fields' shares of it.
template <bool kInRanges>
struct Pen {
  Renderer& r = renderer;
  con::cell* const video = r.video;
  const int limit = r.screen_rows * con::kColumns;  // the cursor may rest here, no further
  // Runs stop here, where a character scrolls.
  const int run_limit = std::min(limit, kLastCell);
  // Cells past the spill row are dropped: a later display in more rows, which keeps video
  // memory, would otherwise bring them into view.
  const int kept_end = limit + con::kColumns;
  const int delay_ms = r.output_delay;
  // A run is written whole, 16 cells at a time, only if it ends here or before: where it does
  // not scroll and its last 16 cells lie in video memory; with an output delay, never.
  const int wide_end = delay_ms > 0 ? -1 : std::min(run_limit, kLastCell + 2 - kWide);
  int pos = r.cursor_pos;
  // The attribute in the cell's high byte, or the shares.
  std::uint64_t colour_state =
      kInRanges ? attribute_of(load_colours(r)) : shares_of(load_colours(r));

  [[gnu::always_inline]] void store() {
    r.cursor_pos = static_cast<std::uint16_t>(pos);
    // Fields in their ranges are the attribute's bits, so they are read back from it.
    if constexpr (kInRanges) store_colours(r, colours_of_attribute(attr()));
  }

  // The cell's high byte for the colours.
  [[gnu::always_inline]] con::cell attr() const {
    if constexpr (kInRanges) return static_cast<con::cell>(colour_state);
    return static_cast<con::cell>(attribute_of_shares(colour_state) << 8);
  }

  // One character, which may scroll; i is its index in the text, for the output delay.
  [[gnu::always_inline]] void put_char(unsigned char b, std::size_t i) {
    if (delay_ms > 0 && i % kDelayEvery == 0) con::delay(static_cast<unsigned>(delay_ms));
    if (pos < kept_end) video[pos] = static_cast<con::cell>(attr() | b);
    pos = saturate(pos + 1);
  }

  // Applies the sequence whose final byte is s[at] and returns the index of its last byte
  // (past at only for ESC [ ? 7 h).
  [[gnu::always_inline]] std::size_t sequence(const unsigned char* s, std::size_t at,
                                              const Action& a) {
    const unsigned flags = a.flags;
    // Tested on the final byte, which is known long before the action is: a wrong guess of
    // the branch costs less.
    if (s[at] == 'm') {  // SGR
      if constexpr (kInRanges) {
        colour_state = (colour_state & a.attribute_keep) | a.attribute_set;
      } else {
        store_colours(r, (load_colours(r) & a.colours.keep) | a.colours.set);
        colour_state = (colour_state & a.colours.keep) | a.share_set;
      }
    } else if (flags == 0) {  // an unknown final byte: no effect
    } else if (flags & Action::kByFinal) {
      const int n = a.first == 0 ? 1 : a.first;
      switch (s[at]) {
        case 'A':  // CUU; stops on the top row in the same column
          pos = pos >= n * con::kColumns ? pos - n * con::kColumns : pos % con::kColumns;
          break;
        case 'J':  // ED: only the whole-screen form, in the console's own colours
          if (a.first == 2) {
            con::clrscr();
            pos = 0;
          }
          break;
        case 'K':  // EL: the whole row, whatever the parameters
          if (pos < kept_end) blank_row(video, pos, static_cast<con::cell>(attr() | ' '));
          break;
        case '?':  // ESC [ ? 7 h (wrap at the line end) is what the renderer always does
          if (s[at + 1] == '7' && s[at + 2] == 'h') at += 2;
          break;
        default:
          break;
      }
    } else if (flags & Action::kSave) {
      r.saved_pos = static_cast<std::uint16_t>(pos);
    } else if (flags & Action::kRestore) {
      pos = r.saved_pos;
    } else {
      const int from = pos & -static_cast<int>((flags & Action::kFromCursor) != 0);
      pos = std::clamp(from + a.move_add, 0, kLastCell);
    }
    return at;
  }

  // A byte outside a sequence that no run took: a character (one that scrolls or waits, or a
  // plain byte at a stop), ESC without '[', a control, or the NUL at the end, which does nothing.
  [[gnu::always_inline]] void control(unsigned char b, std::size_t i) {
    switch (kByteClass.of[b]) {
      case kWrite:
      case kEscape:  // an ESC alone shows as the character 27
        put_char(b, i);
        break;
      case kNewLine:  // start of the next row; on a row start, one row down
        pos = saturate((pos / con::kColumns + 1) * con::kColumns);
        break;
      case kTab:
        pos = saturate((pos + 7) / 8 * 8);
        break;
      case kRubOut:  // blanks the cell before the cursor, which stays
        if (pos > 0 && pos <= kept_end) video[pos - 1] = static_cast<con::cell>(attr() | ' ');
        break;
      case kFormFeed:  // clears the screen, the cursor stays
        con::clrscr();
        break;
      case kEnd:
        break;
    }
  }

  // After each step but a run: at most one row, so a cursor far below comes back step by step.
  [[gnu::always_inline]] void scroll_check() {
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
};

// The action of the sequence whose parameters start at s[p] and whose final byte is s[at],
// where w = s + p has 16 readable bytes.
[[gnu::always_inline]] inline const Action& action_at(const unsigned char* s, std::size_t p,
                                                      const unsigned char* w, std::size_t at,
                                                      Action& slow) {
  const std::size_t count = at - p;
  if (count < kMemoKeyBytes) [[likely]]
    return memo_action(s, p, w, static_cast<unsigned>(count));
  if (count < 2 * kMemoKeyBytes) return long_memo_action(s, p, w, static_cast<unsigned>(count));
  slow = action_of(s, p, at);
  return slow;
}

}  // namespace
}  // namespace view
