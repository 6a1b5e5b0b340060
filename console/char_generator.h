// The character generator: the font the text modes draw their glyphs with. At power-on and
// after a reset it holds none of its own and the adapter's fonts (8x16 for 25 rows, 8x8 for
// 50) are used; a program may load one of 1 to 32 dot rows, of 256 glyphs or of 512, where
// bit 3 of a cell's attribute picks the second 256 (as the VGA's character map select does).
#pragma once
#include <cstdint>

#include "console/cell.h"

namespace con {

constexpr int kMaxGlyphRows = 32;

struct CharGenerator {
  int height = 0;                              // dot rows of the loaded font; 0: the adapter's own
  int glyphs = 256;                            // 256 or 512
  std::uint8_t rows[512][kMaxGlyphRows] = {};  // bit 7 the leftmost dot
  std::uint32_t loads = 0;  // fonts loaded and reset so far: a display redraws when it moves
};

// A font of glyphs * height bytes, a glyph's rows one after another. Heights outside 1-32
// or a glyph count other than 512 load nothing and leave the adapter's own fonts.
void char_generator_load(CharGenerator& g, const std::uint8_t* font, int glyphs, int height);
void char_generator_reset(CharGenerator& g);

// The loaded glyph a cell shows: its character, and with 512 glyphs its attribute's bit 3.
constexpr int loaded_glyph(const CharGenerator& g, cell c) {
  return cell_char(c) | (g.glyphs == 512 && (cell_attr(c) & 0x08) ? 0x100 : 0);
}
// Dot row y of a cell cell_rows high, from a loaded glyph of another height by stretching.
constexpr std::uint8_t loaded_row(const CharGenerator& g, int glyph, int y, int cell_rows) {
  return g.rows[glyph][y * g.height / cell_rows];
}

}  // namespace con
