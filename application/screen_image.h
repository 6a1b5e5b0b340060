// Building screen images at compile time: fixed arrays of cells drawn from readable text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/cell.h"

namespace app {

template <std::size_t N>
struct Image {
  con::cell cells[N];
};

// Every cell a space in light grey on black.
template <std::size_t N>
constexpr Image<N> blank_image() {
  Image<N> img{};
  for (auto& c : img.cells) c = con::make_cell(' ', 0x07);
  return img;
}

// The code page 437 code of the characters the artwork and the texts use. Any other
// character stops the compilation where a constant image uses it.
constexpr std::uint8_t cp437_of(char16_t u) {
  if (u >= 0x20 && u <= 0x7E) return static_cast<std::uint8_t>(u);
  switch (u) {
    case u'█':
      return 0xDB;
    case u'▄':
      return 0xDC;
    case u'▌':
      return 0xDD;
    case u'▐':
      return 0xDE;
    case u'▀':
      return 0xDF;
    case u'░':
      return 0xB0;
    case u'▒':
      return 0xB1;
    case u'▓':
      return 0xB2;
    case u'■':
      return 0xFE;
    case u'·':
      return 0xFA;
    case u'─':
      return 0xC4;
    case u'│':
      return 0xB3;
    default:
      throw "character without a code page 437 code";
  }
}

constexpr std::uint8_t hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  throw "not a hex digit";
}

// One row of artwork: its characters from column 0, and its colours, either one hex digit
// per cell (a blank colour cell leaves light grey) or one digit for every non-blank cell.
struct ArtRow {
  const char16_t* text;
  const char* colours;
};

template <std::size_t N>
constexpr void draw_art_row(Image<N>& img, std::size_t offset, ArtRow row) {
  std::size_t ncolours = 0;
  while (row.colours[ncolours] != '\0') ++ncolours;
  for (std::size_t k = 0; row.text[k] != u'\0'; ++k) {
    if (k >= 80) throw "art row longer than the screen";
    const std::uint8_t ch = cp437_of(row.text[k]);
    std::uint8_t attribute = 0x07;
    if (ch != ' ') {
      const char c = ncolours == 1 ? row.colours[0] : k < ncolours ? row.colours[k] : ' ';
      if (c != ' ') attribute = hex_digit(c);
    }
    img.cells[offset + k] = con::make_cell(ch, attribute);
  }
}

}  // namespace app
