// Text-mode video memory at B800:0000 and the state of the text mode shown from it.
//
// Memory holds a cell for every 16-bit cell index, so a program that addresses cells with a
// 16-bit index can never write outside it. Rows below the visible ones (the spill row and
// further) are kept but never shown.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/cell.h"

namespace con {

constexpr std::size_t kVideoCells = 65536;
constexpr int kMaxRows = 50;  // the most rows a text mode shows

enum class CursorShape : std::uint8_t { hidden = 0, solid = 1, normal = 2 };

struct VideoMemory {
  cell cells[kVideoCells];  // row-major, 80 cells per row
  int rows = 25;            // visible rows: 25, or 50 with the 8x8 font loaded
  int mode = 3;             // BIOS video mode last set
  int cursor_x = 0;         // hardware cursor column, from 0
  int cursor_y = 0;         // hardware cursor row, from 0
  CursorShape cursor_shape = CursorShape::normal;
};

// Every cell a space in light grey on black, 25 rows, cursor home and visible.
void video_reset(VideoMemory& v);

}  // namespace con
