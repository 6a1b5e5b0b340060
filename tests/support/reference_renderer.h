// The renderer's rules stated plainly, one byte at a time, with no fast paths: the model the
// fast ANSI_WRITE is compared against (tests, the renderer fuzz target, the benchmark). It works
// on the same state as ANSI_WRITE (view::renderer, the store, the row sink, video memory), so a
// comparison runs the two from copies of one starting state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/cell.h"
#include "console/conio.h"
#include "viewer/renderer.h"

namespace support {

inline void reference_ansi_write(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  view::Renderer& r = view::renderer;
  con::cell* const video = r.video;
  constexpr int kLast = 65535;  // the last cell; the cursor stops here
  constexpr int kWidth = con::kColumns;
  const int limit = r.screen_rows * kWidth;  // the cursor may rest here; one further scrolls
  const int kept_end = limit + kWidth;       // cells from here on are not written
  const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  const auto colour = [&](unsigned char character) {
    const int sum = r.blink * 128 + r.bg_color * 16 + r.fg_color + r.bright;
    return static_cast<con::cell>((sum & 0xff) << 8 | character);
  };
  static constexpr std::int16_t kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int pos = r.cursor_pos;

  for (std::size_t i = 0; s[i] != 0; ++i) {
    const unsigned char b = s[i];
    if (b == 27 && s[i + 1] == '[') {
      // Numbers of one or two digits; one below 10 moves on by a byte only. A ';' where a
      // number belongs is an empty slot; ten slots are kept, the rest dropped.
      int slot[10] = {};
      int filled = 0;
      int separators = 0;
      std::size_t p = i + 2;
      while (digit(s[p]) || s[p] == ';') {
        int value = 0;
        if (digit(s[p])) {
          value = s[p] - '0';
          if (digit(s[p + 1])) value = value * 10 + (s[p + 1] - '0');
        }
        if (filled < 10) slot[filled++] = value;
        p += value < 10 ? 1 : 2;
        if (s[p] == ';') {
          ++separators;
          ++p;
        }
      }
      i = p;
      const int p1 = slot[0];
      const int n = p1 == 0 ? 1 : p1;
      switch (s[i]) {
        case 'H':
        case 'f':
          pos = ((p1 == 0 ? 1 : p1) - 1) * kWidth + ((slot[1] == 0 ? 1 : slot[1]) - 1);
          break;
        case 'A':
          pos = pos >= n * kWidth ? pos - n * kWidth : pos % kWidth;
          break;
        case 'B':
          pos = std::min(pos + n * kWidth, kLast);
          break;
        case 'C':
          pos = std::min(pos + n, kLast);
          break;
        case 'D':
          pos = std::max(pos - n, 0);
          break;
        case 's':
          r.saved_pos = static_cast<std::uint16_t>(pos);
          break;
        case 'u':
          pos = r.saved_pos;
          break;
        case 'J':
          if (p1 == 2) {
            con::clrscr();
            pos = 0;
          }
          break;
        case 'K':
          if (pos < kept_end) {
            const int start = pos / kWidth * kWidth;
            for (int c = start; c < start + kWidth && c <= kLast; ++c) video[c] = colour(' ');
          }
          break;
        case 'm':
          for (int j = 0; j < std::min(separators + 1, 10); ++j) {
            const int code = slot[j];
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
              r.fg_color = kPc[code - 30];
            } else if (code >= 40 && code <= 47) {
              r.bg_color = kPc[code - 40];
            }
          }
          break;
        case '?':
          if (s[i + 1] == '7' && s[i + 2] == 'h') i += 2;
          break;
        default:
          break;
      }
    } else if (b == 12) {
      con::clrscr();
    } else if (b == 8 || b == 127) {
      if (pos > 0 && pos <= kept_end) video[pos - 1] = colour(' ');
    } else if (b == 9) {
      pos = std::min((pos + 7) / 8 * 8, kLast);
    } else if (b == 10 || b == 13) {
      pos = std::min((pos / kWidth + 1) * kWidth, kLast);
    } else {
      if (r.output_delay > 0 && i % 20 == 0) con::delay(static_cast<unsigned>(r.output_delay));
      if (pos < kept_end) video[pos] = colour(b);
      pos = std::min(pos + 1, kLast);
    }

    if (pos > limit) {
      if (r.scrollback_off == 0 && r.scrollback_rows >= 0 &&
          r.scrollback_rows < view::kScrollbackRows) {
        std::memcpy(view::scrollback_store[r.scrollback_rows], video,
                    sizeof view::scrollback_store[0]);
        ++r.scrollback_rows;
      }
      if (view::row_sink != nullptr) view::row_sink(video);
      const int rows = std::min(static_cast<int>(r.screen_rows), kLast / kWidth - 1);
      std::memmove(video, video + kWidth, static_cast<std::size_t>(rows) * kWidth * 2);
      std::fill(video + rows * kWidth, video + (rows + 1) * kWidth, con::make_cell(' ', 0));
      pos -= kWidth;
    }
    if (s[i] == 0) break;
  }
  r.cursor_pos = static_cast<std::uint16_t>(pos);
}

}  // namespace support
