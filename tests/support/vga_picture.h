// The text screen drawn into pixels for the tests of the VGA fonts, the drawing, PNG snapshots
// and the window: a fresh machine, its picture, the dots of one cell, PNG files read back.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/display/vga_font.h"
#include "console/display/vga_font_screen.h"
#include "console/machine.h"
#include "tests/support/files.h"
#include "tests/support/png.h"

namespace support {

using con::Pixel;

// A scratch directory, removed with everything in it at the end of the test.
struct TempDir {
  std::string path;
  TempDir() { path = support::temp_dir("/tmp/tvk-window-").string(); }
  ~TempDir() { std::filesystem::remove_all(path); }
};

inline const con::VgaFont* font_or_null() {
  std::string error;
  return con::vga_font(error);
}

inline std::unique_ptr<con::Machine> fresh_machine() {
  auto m = std::make_unique<con::Machine>();
  con::video_reset(m->video);
  con::dac_load_default(m->dac);
  m->video.cursor_shape = con::CursorShape::hidden;
  return m;
}

struct Picture {
  std::vector<Pixel> pixels = std::vector<Pixel>(con::kScreenWidth * con::kScreenHeight);
  Pixel at(int x, int y) const { return pixels[y * con::kScreenWidth + x]; }
};

inline Picture draw(const con::Machine& m, const con::VgaFont& font, con::BlinkPhase phase = {}) {
  Picture p;
  con::draw_text_screen(m, font, phase, p.pixels.data());
  return p;
}

inline Pixel colour(const con::Machine& m, int attribute_colour) {
  return con::dac_pixel(m.dac, con::kAttributePalette[attribute_colour]);
}

// The dots of cell (column, row) as drawn, '#' for foreground and '.' for background, one
// string per dot line.
inline std::vector<std::string> cell_dots(const Picture& p, const con::Machine& m, int column,
                                          int row, Pixel fg, Pixel bg) {
  const int h = con::cell_height(m.video.rows);
  std::vector<std::string> lines;
  for (int y = 0; y < h; ++y) {
    std::string line;
    for (int x = 0; x < con::kCellWidth; ++x) {
      const Pixel px = p.at(column * con::kCellWidth + x, row * h + y);
      line += px == fg ? '#' : px == bg ? '.' : '?';
    }
    lines.push_back(line);
  }
  return lines;
}

// The dots a glyph should show: its eight columns, then the ninth as given.
inline std::vector<std::string> glyph_dots(const std::uint8_t* glyph, int height,
                                           bool ninth_repeats) {
  std::vector<std::string> lines;
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < 8; ++x) line += glyph[y] & (0x80 >> x) ? '#' : '.';
    line += ninth_repeats && (glyph[y] & 1) ? '#' : '.';
    lines.push_back(line);
  }
  return lines;
}

inline bool read_png(const std::string& path, int& width, int& height, std::vector<Pixel>& pixels) {
  support::PngPicture picture;
  if (!support::read_png(path, picture)) return false;
  width = picture.width;
  height = picture.height;
  pixels = std::move(picture.pixels);
  return true;
}

}  // namespace support

// The VGA font, or the test skipped saying which package gives it.
#define REQUIRE_FONT()                                \
  const con::VgaFont* font = support::font_or_null(); \
  if (font == nullptr) GTEST_SKIP() << "the vgabios package is not installed"
