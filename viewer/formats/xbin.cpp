// XBin: a header with the picture's size, then its own 16 colours, its own font (1 to 32 dot
// rows, 256 or 512 glyphs) and its cells, plain or in runs. A run's first byte says in its
// top two bits what repeats (nothing, the character, the attribute or both) and in the low
// six how many cells less one follow.
#include <cstring>

#include "viewer/formats/picture.h"

namespace view {

using namespace picture_detail;

namespace {

constexpr std::size_t kHeader = 11;
constexpr std::uint8_t kHasPalette = 1, kHasFont = 2, kCompressed = 4, kNonBlink = 8, kFont512 = 16;

struct Reader {
  std::string_view data;
  std::size_t at = 0;
  bool take(std::size_t n, const std::uint8_t*& out) {
    if (data.size() - at < n) return false;
    out = reinterpret_cast<const std::uint8_t*>(data.data() + at);
    at += n;
    return true;
  }
};

bool decode_runs(Reader& in, Picture& picture) {
  const std::size_t total = picture.cells.size();
  std::size_t i = 0;
  const std::uint8_t* b;
  while (i < total) {
    if (!in.take(1, b)) return false;
    const int kind = b[0] >> 6;
    const std::size_t n = std::min<std::size_t>((b[0] & 63) + 1, total - i);
    const std::uint8_t* fixed = nullptr;
    if (kind == 1 || kind == 2) {
      if (!in.take(1, fixed)) return false;
    } else if (kind == 3) {
      if (!in.take(2, fixed)) return false;
    }
    for (std::size_t k = 0; k < n; ++k, ++i) {
      std::uint8_t ch, attr;
      if (kind == 0) {
        if (!in.take(2, b)) return false;
        ch = b[0];
        attr = b[1];
      } else if (kind == 3) {
        ch = fixed[0];
        attr = fixed[1];
      } else {
        if (!in.take(1, b)) return false;
        ch = kind == 1 ? fixed[0] : b[0];
        attr = kind == 1 ? b[0] : fixed[0];
      }
      picture.cells[i] = con::make_cell(ch, attr);
    }
  }
  return true;
}

}  // namespace

bool load_xbin(std::string_view data, Picture& picture, std::string& error) {
  start(picture, 1);
  Reader in{data};
  const std::uint8_t* h;
  if (data.size() < 5 || std::memcmp(data.data(), "XBIN\x1a", 5) != 0) {
    error = "not an XBin picture: it does not start with XBIN";
    return false;
  }
  if (!in.take(kHeader, h)) {
    error = "XBin picture cut short in its header";
    return false;
  }
  const int width = h[5] | h[6] << 8;
  const int height = h[7] | h[8] << 8;
  const int font_height = h[9];
  const std::uint8_t flags = h[10];
  if (width == 0 || height == 0) {
    error =
        "XBin picture of no size (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
  }
  if (static_cast<std::size_t>(width) * height > kMaxPictureCells) {
    error = too_large("XBin");
    return false;
  }
  start(picture, width);
  picture.ice = (flags & kNonBlink) != 0;
  if (flags & kHasPalette) {
    const std::uint8_t* p;
    if (!in.take(48, p)) {
      error = "XBin picture cut short in its palette";
      return false;
    }
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) picture.palette[i][c] = p[i * 3 + c] & 0x3f;
    picture.has_palette = true;
  }
  if (flags & kHasFont) {
    if (font_height < 1 || font_height > kMaxFontHeight) {
      error = "XBin font of " + std::to_string(font_height) + " dot rows (1 to 32 are read)";
      return false;
    }
    const int glyphs = flags & kFont512 ? 512 : 256;
    const std::uint8_t* f;
    if (!in.take(static_cast<std::size_t>(glyphs) * font_height, f)) {
      error = "XBin picture cut short in its font";
      return false;
    }
    picture.font_height = font_height;
    picture.font_glyphs = glyphs;
    picture.font.assign(f, f + static_cast<std::size_t>(glyphs) * font_height);
  }
  reach_row(picture, height - 1);
  if (flags & kCompressed) {
    if (!decode_runs(in, picture)) {
      error = "XBin picture cut short in its cells";
      return false;
    }
  } else {
    const std::uint8_t* c;
    if (!in.take(picture.cells.size() * 2, c)) {
      error = "XBin picture cut short in its cells";
      return false;
    }
    for (std::size_t i = 0; i < picture.cells.size(); ++i)
      picture.cells[i] = con::make_cell(c[2 * i], c[2 * i + 1]);
  }
  // With 512 glyphs, attribute bit 3 picks the glyph's half of the font, so only eight
  // foreground colours remain: the bright eight show as their dark ones. Where bit 7 is a
  // bright background the colours 8-15 stay, for the backgrounds.
  if (picture.font_glyphs == 512 && !picture.ice) {
    if (!picture.has_palette) default_palette(picture);
    for (int i = 8; i < 16; ++i) std::memcpy(picture.palette[i], picture.palette[i - 8], 3);
  }
  return true;
}

}  // namespace view
