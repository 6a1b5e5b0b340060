// Colours on a terminal: an attribute colour goes through the attribute palette into the DAC,
// and the DAC's 6-bit intensities become 24-bit colour, the nearest xterm 256-colour index,
// the nearest of the 16 or 8 ANSI colours, or a grey level for a terminal without colours.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/cell.h"
#include "console/vga_dac.h"

namespace con::term {

// truecolor and xterm256 name each colour in every cell; ansi16 takes the nearest of the 16
// ANSI colours (aixterm's bright ones included), ansi8 the nearest of 8 with bold for the
// bright foregrounds; mono shows light backgrounds in reverse video and bright text in bold.
// linux_palette is the Linux console's way: cells name one of 16 palette slots, and the slots
// are programmed with the DAC colours (ESC ] P), so a palette fade is 16 slot changes instead
// of a repaint. osc_palette is the same through xterm's OSC 4 on a terminal that tells its
// palette, with the 16 colours of aixterm.
enum class ColourMode : std::uint8_t {
  truecolor,
  xterm256,
  ansi16,
  ansi8,
  mono,
  linux_palette,
  osc_palette
};

// Cells name palette slots, and the slots take the DAC's colours.
constexpr bool palette_mode(ColourMode mode) {
  return mode == ColourMode::linux_palette || mode == ColourMode::osc_palette;
}

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour attribute colour 0-15 shows as now.
Rgb attribute_rgb(const VgaDac& d, int colour);

// The nearest colour of the xterm 256-colour cube and grey ramp (16-255). The first 16 are
// left out: every terminal has its own idea of them.
int nearest_xterm256(Rgb c);
// The colour xterm shows for index 16-255.
Rgb xterm256_rgb(int index);

// What a terminal is told for one colour: packed 0xRRGGBB in truecolor, the index in
// xterm256, the ANSI colour 0-15 in ansi16 and ansi8 (0-7 for an ansi8 background), the grey
// level 0-3 in mono. Two colours with the same key look the same on that terminal. (In the
// palette modes the key of an attribute colour is the colour itself.)
std::uint32_t colour_key(ColourMode mode, Rgb c, bool background = false);

// Grey levels of mono: 0 black, 1 dark, 2 light, 3 bright.
int grey_level(Rgb c);

// The ANSI palette slot (0-15) that shows attribute colour 0-15.
constexpr int ansi_slot(int colour) {
  return pc_to_ansi(colour);
}

// Whether a COLORTERM value announces 24-bit colour.
bool colorterm_is_truecolor(const char* colorterm);

// Decimal digits of v into out (at most 10), returns how many.
std::size_t put_uint(unsigned v, char* out);

}  // namespace con::term
