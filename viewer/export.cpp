#include "viewer/export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/conio.h"
#include "console/cp437.h"
#include "console/dos_file.h"
#include "console/machine.h"
#include "console/snapshot.h"
#include "console/vga_dac.h"
#include "viewer/file_display.h"
#include "viewer/ice_colours.h"
#include "viewer/picture_display.h"
#include "viewer/renderer.h"
#include "viewer/sauce_record.h"

namespace view {

ExportSetting export_setting;

namespace {

std::vector<con::cell> picture;  // every row of the file, top to bottom

void keep_row(const con::cell* row) {
  picture.insert(picture.end(), row, row + con::kColumns);
}

bool blank(con::cell c, bool blink_bit) {
  const std::uint8_t ch = con::cell_char(c);
  return (ch == 0 || ch == ' ' || ch == 0xff) &&
         con::attr_background(con::cell_attr(c), blink_bit) == 0;
}

bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[s.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i]) return false;
  }
  return true;
}

void put_rgb(std::string& out, const con::VgaDac& dac, int colour) {
  const std::uint8_t* e = dac.rgb[con::kAttributePalette[colour & 15]];
  for (int k = 0; k < 3; ++k) {
    out += ';';
    out += std::to_string(con::dac_to_8bit(e[k]));
  }
}

// error: the whole message, naming the file, as the PNG writer gives its own.
bool write_text(const std::string& path, const std::string& text, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

bool export_format_of(const std::string& out_path, ExportFormat& format) {
  if (ends_with(out_path, ".png")) {
    format = ExportFormat::png;
  } else if (ends_with(out_path, ".ans")) {
    format = ExportFormat::ansi;
  } else {
    return false;
  }
  return true;
}

std::string ansi_text(const con::cell* cells, int rows, bool blink_bit, int columns) {
  std::string out;
  for (int row = 0; row < rows; ++row) {
    const con::cell* r = cells + static_cast<std::size_t>(row) * columns;
    int end = columns;
    while (end > 0 && blank(r[end - 1], blink_bit)) --end;
    int shown = -1;  // the attribute the terminal has, -1 for its own colours
    for (int x = 0; x < end; ++x) {
      const std::uint8_t attr = con::cell_attr(r[x]);
      if (attr != shown) {
        out += "\x1b[0";
        if (con::attr_blink(attr, blink_bit)) out += ";5";
        out += ";38;2";
        put_rgb(out, con::machine.dac, con::attr_foreground(attr));
        out += ";48;2";
        put_rgb(out, con::machine.dac, con::attr_background(attr, blink_bit));
        out += 'm';
        shown = attr;
      }
      const std::uint8_t ch = con::cell_char(r[x]);
      char glyph[4];
      out.append(glyph, con::utf8_encode(ch == 0 ? U' ' : con::kCp437ToUnicode[ch], glyph));
    }
    out += shown >= 0 ? "\x1b[0m\n" : "\n";
  }
  return out;
}

namespace {

// A picture in another format: every row and column of it, in its colours and font.
int export_picture(const char* path, const std::string& out_path, ExportFormat format,
                   PictureFormat picture_format_read, const SauceRecord& record) {
  Picture p;
  std::string error;
  if (!read_picture(path, picture_format_read, record, p, error)) {
    std::fprintf(stderr, "tvkview: cannot show %s: %s\n", path, error.c_str());
    return 2;
  }
  con::textmode(con::C80);
  const bool ice = ice_for_record(record) || p.ice;
  if (ice) set_vga_blink(false);
  load_picture_adapter(p);
  const bool blink_bit = !ice;
  const bool ok =
      format == ExportFormat::png
          ? con::write_png_cells(con::machine, p.cells.data(), p.height, out_path, error, p.width)
          : write_text(out_path, ansi_text(p.cells.data(), p.height, blink_bit, p.width), error);
  unload_picture_font();
  if (!ok) {
    std::fprintf(stderr, "tvkview: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int EXPORT_FILE(const char* path, const std::string& out_path, ExportFormat format) {
  con::DosFile* f = con::dos_fopen(path, "r");
  if (f == nullptr) {
    std::fprintf(stderr, "tvkview: cannot read %s: %s\n", path, std::strerror(con::dos_errno()));
    return 2;
  }
  const SauceRecord record = read_sauce_record(path);
  const PictureFormat picture_format_read = picture_format(record, path);
  if (read_as_picture(picture_format_read)) {
    con::dos_fclose(f);
    return export_picture(path, out_path, format, picture_format_read, record);
  }
  // As a file display in 25 rows: the console's colours for the clears, the renderer's start.
  con::textmode(con::C80);
  renderer.screen_rows = 25;
  con::textcolor(9);
  con::textbackground(0);
  con::clrscr();
  const bool ice = ice_for_record(record);
  if (ice) set_vga_blink(false);
  start_drawing();

  picture.clear();
  row_sink = keep_row;
  draw_file(f);
  row_sink = nullptr;
  const bool failed = con::dos_ferror(f) != 0;
  con::dos_fclose(f);
  if (failed) {
    std::fprintf(stderr, "tvkview: cannot read %s: %s\n", path, std::strerror(EIO));
    return 2;
  }

  // The final screen down to the last row the picture reaches (at least one row).
  const bool blink_bit = !ice;
  int reached = 0;
  for (int row = 0; row < renderer.screen_rows; ++row) {
    for (int x = 0; x < con::kColumns; ++x)
      if (!blank(renderer.video[row * con::kColumns + x], blink_bit)) reached = row + 1;
  }
  if (picture.empty() && reached == 0) reached = 1;
  picture.insert(picture.end(), renderer.video, renderer.video + reached * con::kColumns);
  const int rows = static_cast<int>(picture.size() / con::kColumns);

  std::string error;
  const bool ok = format == ExportFormat::png
                      ? con::write_png_cells(con::machine, picture.data(), rows, out_path, error)
                      : write_text(out_path, ansi_text(picture.data(), rows, blink_bit), error);
  if (!ok) {
    std::fprintf(stderr, "tvkview: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

}  // namespace view
