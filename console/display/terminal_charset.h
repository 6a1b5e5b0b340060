// The bytes each code page 437 glyph is sent to the terminal as, in the character set it
// reads: UTF-8, the code page 437 bytes themselves, 7-bit ASCII, or the locale's set through
// iconv. A glyph the set lacks is drawn from the terminal's line-drawing set (terminfo acsc)
// where it has a likeness there, else by its fallback:
//
//   box drawing    │ ║ → |   ─ → -   ═ → =   every corner, tee and cross → +
//   blocks         █ → #   ▄ → _   ▀ → "   ▌ ▐ → |
//   shades         ░ ▒ ▓ → #
//   spaces         NUL and the no-break space → space
//   anything else  → ?
//
// In the line-drawing set double lines are drawn single, shades as its checkerboard.
// No glyph is ever a control byte: in code page 437 bytes, 1-31, 127 and 128-159 (which
// terminals may take for C1 controls) are drawn by their fallback too.
#pragma once
#include <cstdint>
#include <string>

#include "console/charset.h"
#include "console/display/terminal_caps.h"

namespace con::term {

using con::Charset;

// One glyph as it goes to the terminal.
struct Glyph {
  char bytes[4];
  std::uint8_t len;
  bool blank;      // shows no foreground (space, NUL, no-break space)
  bool may_widen;  // the terminal may draw it two cells wide: the next cell is placed anew
  bool acs;        // sent inside the line-drawing set (smacs ... rmacs)
};

struct GlyphSet {
  Glyph g[256];
  bool uses_acs = false;  // some glyph is in the line-drawing set
};

// The character set of the user's locale (nl_langinfo(CODESET) of LC_CTYPE as the
// environment sets it), and whether the locale is East Asian (where terminals draw many
// symbols two cells wide).
struct LocaleCharset {
  std::string codeset;  // "UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", ...
  bool east_asian = false;
};
LocaleCharset user_locale_charset();

// The glyphs for that set on a terminal with these capabilities; locale is the user's
// locale, read for Charset::locale and for glyph widths.
void build_glyphs(Charset charset, const LocaleCharset& locale, const TermCaps& caps,
                  GlyphSet& out);

// What typed text is read as, in the same set: false for UTF-8; else codes[b - 0x80] is the
// code page 437 code that byte b of the upper half types (0: none; ASCII types none, and a set
// of several bytes per character only the characters of one byte).
bool input_codes(Charset charset, const LocaleCharset& locale, std::uint8_t codes[128]);

// UTF-8, every glyph its own (what today's terminals take).
const GlyphSet& utf8_glyphs();

// The ASCII fallback of a code page 437 code.
char ascii_fallback(std::uint8_t code);

}  // namespace con::term
