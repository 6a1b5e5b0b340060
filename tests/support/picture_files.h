// A small picture of our own and the same picture written in every format the viewer reads:
// ANSI, BIN, XBin (plain and in runs), ArtWorx, iCE Draw, TundraDraw, PCBoard and Avatar.
// The writers are plain and use each format's features where the picture gives them cause
// (runs, colour changes), so a loader that reads one of them wrong shows in the cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/cell.h"
#include "console/vga_dac.h"

namespace support {

constexpr int kArtColumns = 80;

struct ArtCells {
  int width = kArtColumns;
  int height = 0;
  std::vector<con::cell> cells;
  con::cell at(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

// "tvk" in shaded blocks over a dusk sky, with a signature; 80x8. No cell holds a control
// character, so every format can carry it unescaped.
inline ArtCells dusk_logo() {
  // Glyphs: # full block, = upper half, _ lower half, : light shade, % medium, & dark,
  // | left half, ! right half, . small square; anything else is itself.
  static const char* const kRows[8] = {
      "::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::",
      "%%%%%%%%%%  __  %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
      "&&&&&&&&&& _##_____  ___    ___  ##   __  &&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&",
      "           =##====!  |##!  |##!  ##  _#=                                        ",
      "            ##      . =##__##=   ##_##=     .                                   ",
      "            ##__!       =###=    ##= =#_         .          .                   ",
      "             ===          =      ==    ==                          r e m a k e .",
      "________________________________________________________________________________",
  };
  // Attributes per row, as (background << 4 | foreground), varied along the row below.
  static const std::uint8_t kRowAttr[8] = {0x19, 0x19, 0x11, 0x0f, 0x0f, 0x0e, 0x08, 0x01};
  ArtCells art;
  art.height = 8;
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < kArtColumns; ++x) {
      std::uint8_t ch = static_cast<std::uint8_t>(kRows[y][x]);
      switch (ch) {
        case '#':
          ch = 0xdb;
          break;
        case '=':
          ch = 0xdf;
          break;
        case '_':
          ch = 0xdc;
          break;
        case ':':
          ch = 0xb0;
          break;
        case '%':
          ch = 0xb1;
          break;
        case '&':
          ch = 0xb2;
          break;
        case '|':
          ch = 0xdd;
          break;
        case '!':
          ch = 0xde;
          break;
        case '.':
          ch = 0xfe;
          break;
        default:
          break;
      }
      std::uint8_t attr = kRowAttr[y];
      // The letters cool from yellow to cyan to white along the row; the sky darkens.
      if (y >= 2 && y <= 5 && ch >= 0xdb)
        attr = static_cast<std::uint8_t>((attr & 0xf0) | (x < 20 ? 0x0e : x < 30 ? 0x0b : 0x0f));
      if (y < 2 && x >= 60) attr = 0x13;
      if (y == 6 && x >= 68) attr = 0x07;
      if (ch == 0xfe) attr = 0x0c;
      art.cells.push_back(con::make_cell(ch, attr));
    }
  }
  return art;
}

inline std::string le16(unsigned v) {
  return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)};
}
inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xff),
          static_cast<char>(v >> 8 & 0xff), static_cast<char>(v & 0xff)};
}

// The adapter's 16 colours, 6 bits a component, in attribute order.
inline std::string standard_palette() {
  con::VgaDac dac;
  con::dac_load_default(dac);
  std::string out;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) out += static_cast<char>(dac.rgb[con::kAttributePalette[i]][c]);
  return out;
}

inline std::string cell_bytes(const ArtCells& a) {
  std::string out;
  for (con::cell c : a.cells) {
    out += static_cast<char>(con::cell_char(c));
    out += static_cast<char>(con::cell_attr(c));
  }
  return out;
}

// ANSI text: an SGR wherever the attribute changes, rows ending by the wrap at column 80.
inline std::string as_ansi(const ArtCells& a) {
  static const char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  std::string out = "\x1b[0m";
  int shown = 0x07;
  for (con::cell c : a.cells) {
    const int attr = con::cell_attr(c);
    if (attr != shown) {
      out += "\x1b[0;";
      if (attr & 0x08) out += "1;";
      if (attr & 0x80) out += "5;";
      out += std::string("3") + kAnsi[attr & 7] + ";4" + kAnsi[attr >> 4 & 7] + "m";
      shown = attr;
    }
    out += static_cast<char>(con::cell_char(c));
  }
  return out;
}

inline std::string as_bin(const ArtCells& a) {
  return cell_bytes(a);
}

inline std::string xbin_header(const ArtCells& a, std::uint8_t flags, int font_height) {
  return std::string("XBIN\x1a", 5) + le16(static_cast<unsigned>(a.width)) +
         le16(static_cast<unsigned>(a.height)) + static_cast<char>(font_height) +
         static_cast<char>(flags);
}

// Runs of every kind: a cell repeated (both), a character under changing colours
// (character), colours under changing characters (attribute), and cells as they are.
inline std::string xbin_runs(const ArtCells& a) {
  std::string out;
  const std::size_t n = a.cells.size();
  auto same = [&](std::size_t i, std::size_t j, int what) {
    const con::cell x = a.cells[i], y = a.cells[j];
    if (what == 3) return x == y;
    if (what == 1) return con::cell_char(x) == con::cell_char(y);
    return con::cell_attr(x) == con::cell_attr(y);
  };
  for (std::size_t i = 0; i < n;) {
    int kind = 0;
    std::size_t len = 1;
    for (int what : {3, 1, 2}) {
      std::size_t k = i + 1;
      while (k < n && k - i < 64 && same(i, k, what)) ++k;
      if (k - i >= 2) {
        kind = what;
        len = k - i;
        break;
      }
    }
    if (kind == 0) {
      while (i + len < n && len < 64 && !(i + len + 1 < n && same(i + len, i + len + 1, 2))) ++len;
    }
    out += static_cast<char>(kind << 6 | static_cast<int>(len - 1));
    const con::cell first = a.cells[i];
    if (kind == 3) {
      out += static_cast<char>(con::cell_char(first));
      out += static_cast<char>(con::cell_attr(first));
    } else if (kind == 1) {
      out += static_cast<char>(con::cell_char(first));
      for (std::size_t k = 0; k < len; ++k)
        out += static_cast<char>(con::cell_attr(a.cells[i + k]));
    } else if (kind == 2) {
      out += static_cast<char>(con::cell_attr(first));
      for (std::size_t k = 0; k < len; ++k)
        out += static_cast<char>(con::cell_char(a.cells[i + k]));
    } else {
      for (std::size_t k = 0; k < len; ++k) {
        out += static_cast<char>(con::cell_char(a.cells[i + k]));
        out += static_cast<char>(con::cell_attr(a.cells[i + k]));
      }
    }
    i += len;
  }
  return out;
}

// An XBin with the standard palette (or the one given) and no font.
inline std::string as_xbin(const ArtCells& a, bool compressed,
                           const std::string& palette = standard_palette()) {
  return xbin_header(a, static_cast<std::uint8_t>(1 | (compressed ? 4 : 0)), 16) + palette +
         (compressed ? xbin_runs(a) : cell_bytes(a));
}

inline std::string ega64_palette() {
  con::VgaDac dac;
  con::dac_load_default(dac);
  std::string out;
  for (int i = 0; i < 64; ++i)
    for (int c = 0; c < 3; ++c) out += static_cast<char>(dac.rgb[i][c]);
  return out;
}

inline std::string as_artworx(const ArtCells& a,
                              const std::string& font = std::string(4096, '\0')) {
  return std::string(1, '\x01') + ega64_palette() + font + cell_bytes(a);
}

// Runs of three or more equal cells as 01h 00h, a count and the cell.
inline std::string as_icedraw(const ArtCells& a) {
  std::string out = std::string(
                        "\x04"
                        "1.4",
                        4) +
                    le16(0) + le16(0) + le16(static_cast<unsigned>(a.width - 1)) +
                    le16(static_cast<unsigned>(a.height - 1));
  for (std::size_t i = 0; i < a.cells.size();) {
    std::size_t k = i + 1;
    while (k < a.cells.size() && a.cells[k] == a.cells[i]) ++k;
    const con::cell c = a.cells[i];
    const std::string pair{static_cast<char>(con::cell_char(c)),
                           static_cast<char>(con::cell_attr(c))};
    if (k - i >= 3) {
      out += std::string("\x01\x00", 2) + le16(static_cast<unsigned>(k - i)) + pair;
      i = k;
    } else {
      out += pair;
      ++i;
    }
  }
  return out + std::string(4096, '\0') + standard_palette();
}

inline std::uint32_t standard_rgb(int colour) {
  con::VgaDac dac;
  con::dac_load_default(dac);
  const std::uint8_t* e = dac.rgb[con::kAttributePalette[colour & 15]];
  return 0xff000000u | static_cast<std::uint32_t>(con::dac_to_8bit(e[0])) << 16 |
         static_cast<std::uint32_t>(con::dac_to_8bit(e[1])) << 8 | con::dac_to_8bit(e[2]);
}

// Colours as 24-bit values, set by the command that changes what changed.
inline std::string as_tundra(const ArtCells& a) {
  std::string out = "\x18TUNDRA24";
  out += '\x01' + be32(0) + be32(0);
  int fg = 7, bg = 0;
  for (con::cell c : a.cells) {
    const int f = con::cell_attr(c) & 15, b = con::cell_attr(c) >> 4;
    const char ch = static_cast<char>(con::cell_char(c));
    if (f != fg && b != bg) {
      out += '\x06' + std::string(1, ch) + be32(standard_rgb(f)) + be32(standard_rgb(b));
    } else if (f != fg) {
      out += '\x02' + std::string(1, ch) + be32(standard_rgb(f));
    } else if (b != bg) {
      out += '\x04' + std::string(1, ch) + be32(standard_rgb(b));
    } else {
      out += ch;
    }
    fg = f;
    bg = b;
  }
  return out;
}

inline std::string as_pcboard(const ArtCells& a) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  int shown = -1;
  for (con::cell c : a.cells) {
    const int attr = con::cell_attr(c);
    if (attr != shown) out += std::string("@X") + kHex[attr >> 4] + kHex[attr & 15];
    shown = attr;
    out += static_cast<char>(con::cell_char(c));
  }
  return out;
}

// ^V^A for the colours, ^Y for three or more equal characters in one colour.
inline std::string as_avatar(const ArtCells& a) {
  std::string out = "\x0c";
  int shown = 0x03;
  for (std::size_t i = 0; i < a.cells.size();) {
    const con::cell c = a.cells[i];
    const int attr = con::cell_attr(c);
    if (attr != shown) out += std::string("\x16\x01", 2) + static_cast<char>(attr);
    shown = attr;
    std::size_t k = i + 1;
    while (k < a.cells.size() && a.cells[k] == c) ++k;
    if (k - i >= 3) {
      out +=
          '\x19' + std::string(1, static_cast<char>(con::cell_char(c))) + static_cast<char>(k - i);
      i = k;
    } else {
      out += static_cast<char>(con::cell_char(c));
      ++i;
    }
  }
  return out;
}

}  // namespace support
