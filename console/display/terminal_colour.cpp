#include "console/display/terminal_colour.h"

#include <cstring>

namespace con::term {

namespace {

constexpr std::uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The PC's 16 colours in ANSI order (red is 1, blue 4).
constexpr Rgb kAnsiRgb[16] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};

int sq(int v) {
  return v * v;
}

// Distance weighted by how strongly the eye sees each primary.
int distance(Rgb a, Rgb b) {
  return 2 * sq(a.r - b.r) + 4 * sq(a.g - b.g) + 3 * sq(a.b - b.b);
}

int nearest_level(std::uint8_t v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (sq(kCubeLevels[i] - v) < sq(kCubeLevels[best] - v)) best = i;
  return best;
}

}  // namespace

Rgb attribute_rgb(const VgaDac& d, int colour) {
  const std::uint8_t* e = d.rgb[kAttributePalette[colour & 0x0f]];
  return {dac_to_8bit(e[0]), dac_to_8bit(e[1]), dac_to_8bit(e[2])};
}

Rgb xterm256_rgb(int index) {
  if (index >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  const int i = index - 16;
  return {kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]};
}

int nearest_xterm256(Rgb c) {
  // The nearest cube colour is found per component; the grey ramp may still be closer.
  const int cube = 16 + 36 * nearest_level(c.r) + 6 * nearest_level(c.g) + nearest_level(c.b);
  int best = cube;
  int best_distance = distance(c, xterm256_rgb(cube));
  for (int i = 232; i < 256; ++i) {
    const int dist = distance(c, xterm256_rgb(i));
    if (dist < best_distance) {
      best = i;
      best_distance = dist;
    }
  }
  return best;
}

std::uint32_t colour_key(ColourMode mode, Rgb c, bool background) {
  switch (mode) {
    case ColourMode::xterm256:
      return static_cast<std::uint32_t>(nearest_xterm256(c));
    case ColourMode::ansi16:
    case ColourMode::ansi8: {
      // The terminal's own palette is taken to be near the PC's 16 colours. An ansi8
      // background has only the first 8.
      const int count = mode == ColourMode::ansi8 && background ? 8 : 16;
      int best = 0;
      for (int i = 1; i < count; ++i)
        if (distance(c, kAnsiRgb[i]) < distance(c, kAnsiRgb[best])) best = i;
      return static_cast<std::uint32_t>(best);
    }
    case ColourMode::mono:
      return static_cast<std::uint32_t>(grey_level(c));
    default:
      return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
  }
}

int grey_level(Rgb c) {
  // Luma as television weighs the primaries, 0-255.
  const int luma = (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
  return luma < 30 ? 0 : luma < 110 ? 1 : luma < 200 ? 2 : 3;
}

bool colorterm_is_truecolor(const char* colorterm) {
  return colorterm != nullptr &&
         (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

std::size_t put_uint(unsigned v, char* out) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace con::term
