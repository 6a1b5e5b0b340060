#include "console/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/machine.h"

namespace con {

namespace {

PngWriter png_writer = nullptr;
PngCellsWriter png_cells_writer = nullptr;

}  // namespace

void set_png_writer(PngWriter w) {
  png_writer = w;
}

void set_png_cells_writer(PngCellsWriter w) {
  png_cells_writer = w;
}

bool write_png_cells(const Machine& m, const cell* cells, int rows, const std::string& path,
                     std::string& error, int columns) {
  if (!png_cells_writer) {
    error = "PNG pictures need libpng and the VGA font, which this build does not have";
    return false;
  }
  return png_cells_writer(m, cells, rows, columns, path, error);
}

std::string snapshot_text(const Machine& m) {
  const VideoMemory& v = m.video;
  std::string out;
  out.reserve(static_cast<std::size_t>(v.rows) * 600 + 800);
  char line[64];
  out += "TVKSNAP 1\n";
  std::snprintf(line, sizeof line, "rows %d\n", v.rows);
  out += line;
  std::snprintf(line, sizeof line, "cursor %d %d %s\n", v.cursor_x, v.cursor_y,
                v.cursor_shape == CursorShape::hidden ? "off" : "on");
  out += line;
  std::snprintf(line, sizeof line, "bells %u\n", m.bells);
  out += line;
  if (!blink_enabled(m.attribute)) out += "blink off\n";
  out += "palette";
  for (int e = 0; e < 64; ++e) {
    std::snprintf(line, sizeof line, " %02x%02x%02x", m.dac.rgb[e][0], m.dac.rgb[e][1],
                  m.dac.rgb[e][2]);
    out += line;
  }
  out += "\ntext\n";
  for (int y = 0; y < v.rows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      char glyph[4];
      const std::size_t n =
          utf8_encode(kCp437ToUnicode[cell_char(v.cells[y * kColumns + x])], glyph);
      out.append(glyph, n);
    }
    out += '\n';
  }
  out += "cells\n";
  for (int y = 0; y < v.rows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const cell c = v.cells[y * kColumns + x];
      std::snprintf(line, sizeof line, "%02x%02x", cell_attr(c), cell_char(c));
      out += line;
    }
    out += '\n';
  }
  out += "end\n";
  return out;
}

bool write_snapshot(const Machine& m, const std::string& path, std::string& error) {
  if (path.ends_with(".png")) {
    if (!png_writer) {
      error = "image snapshots need the window display, which this build does not have";
      return false;
    }
    return png_writer(m, path, error);
  }
  const std::string text = snapshot_text(m);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) {
    error = "write failed";
    return false;
  }
  return true;
}

}  // namespace con
