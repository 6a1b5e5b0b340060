#include "console/display/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstring>
#include <cwchar>

#include "console/cp437.h"

namespace con::term {

namespace {

struct Fallback {
  std::uint8_t code;
  char ascii;
  char line_drawing;  // the VT100 line-drawing character that looks like it, 0: none
};

// Box drawing, blocks, shades and the symbols the line-drawing set has a likeness of.
constexpr Fallback kFallbacks[] = {
    // Single lines.
    {0xb3, '|', 'x'},
    {0xc4, '-', 'q'},
    {0xda, '+', 'l'},
    {0xbf, '+', 'k'},
    {0xc0, '+', 'm'},
    {0xd9, '+', 'j'},
    {0xc3, '+', 't'},
    {0xb4, '+', 'u'},
    {0xc2, '+', 'w'},
    {0xc1, '+', 'v'},
    {0xc5, '+', 'n'},
    // Double lines, and single meeting double.
    {0xba, '|', 'x'},
    {0xcd, '=', 'q'},
    {0xc9, '+', 'l'},
    {0xbb, '+', 'k'},
    {0xc8, '+', 'm'},
    {0xbc, '+', 'j'},
    {0xcc, '+', 't'},
    {0xb9, '+', 'u'},
    {0xcb, '+', 'w'},
    {0xca, '+', 'v'},
    {0xce, '+', 'n'},
    {0xd5, '+', 'l'},
    {0xd6, '+', 'l'},
    {0xb8, '+', 'k'},
    {0xb7, '+', 'k'},
    {0xd4, '+', 'm'},
    {0xd3, '+', 'm'},
    {0xbe, '+', 'j'},
    {0xbd, '+', 'j'},
    {0xc6, '+', 't'},
    {0xc7, '+', 't'},
    {0xb5, '+', 'u'},
    {0xb6, '+', 'u'},
    {0xd1, '+', 'w'},
    {0xd2, '+', 'w'},
    {0xcf, '+', 'v'},
    {0xd0, '+', 'v'},
    {0xd8, '+', 'n'},
    {0xd7, '+', 'n'},
    // Blocks and shades.
    {0xdb, '#', '0'},
    {0xdc, '_', 0},
    {0xdf, '"', 0},
    {0xdd, '|', 0},
    {0xde, '|', 0},
    {0xb0, '#', 'a'},
    {0xb1, '#', 'a'},
    {0xb2, '#', 'a'},
    // Symbols.
    {0xf8, '?', 'f'},
    {0xf1, '?', 'g'},
    {0xf3, '?', 'y'},
    {0xf2, '?', 'z'},
    {0xe3, '?', '{'},
    {0x9c, '?', '}'},
    {0xfa, '?', '~'},
    {0xf9, '?', '~'},
    {0x07, '?', '~'},
    {0x04, '?', '`'},
    {0x1a, '?', '+'},
    {0x10, '?', '+'},
    {0x1b, '?', ','},
    {0x11, '?', ','},
    {0x18, '?', '-'},
    {0x1e, '?', '-'},
    {0x19, '?', '.'},
    {0x1f, '?', '.'},
    // Spaces.
    {0x00, ' ', 0},
    {0xff, ' ', 0},
};

const Fallback* fallback_of(std::uint8_t code) {
  for (const Fallback& f : kFallbacks)
    if (f.code == code) return &f;
  return nullptr;
}

// The glyph's Unicode character; a control character never reaches the terminal.
char32_t unicode_of(int code) {
  const char32_t u = kCp437ToUnicode[code];
  return (u < 0x20 || (u >= 0x7f && u < 0xa0)) ? U'?' : u;
}

bool symbol_may_widen(char32_t u) {
  return u == 0x203c || u == 0x2194 || u == 0x2195 || (u >= 0x2600 && u < 0x27c0) || u >= 0x1f000;
}

void set_bytes(Glyph& g, const char* bytes, std::size_t len) {
  std::memcpy(g.bytes, bytes, len);
  g.len = static_cast<std::uint8_t>(len);
}

void fill_utf8(GlyphSet& set) {
  for (int c = 0; c < 256; ++c) {
    const char32_t u = unicode_of(c);
    Glyph& g = set.g[c];
    g = Glyph{};
    g.len = static_cast<std::uint8_t>(utf8_encode(u, g.bytes));
    g.blank = u == U' ' || u == 0xa0;
    g.may_widen = symbol_may_widen(u);
  }
  set.uses_acs = false;
}

// Code page 437 codes as the locale's character set writes them (false where it has none).
class Converter {
 public:
  explicit Converter(const std::string& codeset) : cd_(iconv_open(codeset.c_str(), "UTF-8")) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  bool convert(char32_t u, Glyph& g) {
    char in[4];
    std::size_t in_left = utf8_encode(u, in);
    char out[8];
    std::size_t out_left = sizeof out;
    char* in_p = in;
    char* out_p = out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1))
      return false;
    // The shift state back to the start, for stateful sets.
    if (iconv(cd_, nullptr, nullptr, &out_p, &out_left) == static_cast<std::size_t>(-1))
      return false;
    const std::size_t len = sizeof out - out_left;
    if (len == 0 || len > sizeof g.bytes) return false;
    for (std::size_t i = 0; i < len; ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b < 0x20 || b == 0x7f) return false;
      if (len == 1 && b >= 0x80 && b < 0xa0) return false;  // a C1 control to many terminals
    }
    set_bytes(g, out, len);
    return true;
  }

 private:
  iconv_t cd_;
};

bool is_utf8(const std::string& codeset) {
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

}  // namespace

char ascii_fallback(std::uint8_t code) {
  if (code >= 0x20 && code < 0x7f) return static_cast<char>(code);
  const Fallback* f = fallback_of(code);
  return f != nullptr ? f->ascii : '?';
}

LocaleCharset user_locale_charset() {
  LocaleCharset out;
  // A locale of its own, so the program's own C locale stays as it is.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) {
    out.codeset = "ANSI_X3.4-1968";  // an unknown locale works as C does
    return out;
  }
  out.codeset = nl_langinfo_l(CODESET, loc);
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      name = v;
      break;
    }
  }
  out.east_asian =
      name != nullptr && (std::strncmp(name, "ja", 2) == 0 || std::strncmp(name, "ko", 2) == 0 ||
                          std::strncmp(name, "zh", 2) == 0);
  freelocale(loc);
  return out;
}

const GlyphSet& utf8_glyphs() {
  static const GlyphSet set = [] {
    GlyphSet s;
    fill_utf8(s);
    return s;
  }();
  return set;
}

bool input_codes(Charset charset, const LocaleCharset& locale, std::uint8_t codes[128]) {
  if (charset == Charset::locale && is_utf8(locale.codeset)) charset = Charset::utf8;
  if (charset == Charset::utf8) return false;
  std::memset(codes, 0, 128);
  if (charset == Charset::cp437) {
    for (int b = 0x80; b < 0x100; ++b) codes[b - 0x80] = static_cast<std::uint8_t>(b);
  } else if (charset == Charset::locale) {
    iconv_t cd = iconv_open("UTF-8", locale.codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return true;
    for (int b = 0x80; b < 0x100; ++b) {
      char in = static_cast<char>(b), out[8];
      char *in_p = &in, *out_p = out;
      std::size_t in_left = 1, out_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) continue;
      char32_t u = 0;
      const std::size_t len = sizeof out - out_left;
      if (utf8_decode(out, len, u) != len) continue;
      const int code = unicode_to_cp437(u);
      if (code >= 0x80) codes[b - 0x80] = static_cast<std::uint8_t>(code);
    }
    iconv_close(cd);
  }
  return true;
}

void build_glyphs(Charset charset, const LocaleCharset& locale, const TermCaps& caps,
                  GlyphSet& out) {
  const std::string& codeset = locale.codeset;
  const bool locale_utf8 = is_utf8(codeset);
  if (charset == Charset::locale && locale_utf8) charset = Charset::utf8;
  fill_utf8(out);
  if (charset != Charset::utf8) {
    Converter iconv_to(charset == Charset::locale ? codeset : std::string("ASCII"));
    for (int c = 0; c < 256; ++c) {
      Glyph& g = out.g[c];
      const char32_t u = unicode_of(c);
      g.may_widen = false;
      g.blank = u == U' ' || u == 0xa0;
      if (c >= 0x20 && c < 0x7f) {
        const char b = static_cast<char>(c);
        set_bytes(g, &b, 1);
        continue;
      }
      if (charset == Charset::cp437 && c >= 0xa0) {
        const char b = static_cast<char>(c);
        set_bytes(g, &b, 1);
        continue;
      }
      if (charset == Charset::locale && iconv_to.ok() && !g.blank && iconv_to.convert(u, g))
        continue;
      const Fallback* f = fallback_of(static_cast<std::uint8_t>(c));
      const char line = f != nullptr ? f->line_drawing : 0;
      if (line != 0 && caps.acs[static_cast<unsigned char>(line)] != 0) {
        set_bytes(g, &caps.acs[static_cast<unsigned char>(line)], 1);
        g.acs = true;
        out.uses_acs = true;
        continue;
      }
      const char a = ascii_fallback(static_cast<std::uint8_t>(c));
      set_bytes(g, &a, 1);
    }
  }

  // Widths as the locale has them: wider than one cell, or any symbol in an East Asian
  // locale (whose terminals draw the ambiguous ones wide), and the next cell is placed anew.
  const bool locale_is_utf8 = locale_utf8;
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  locale_t before = loc != static_cast<locale_t>(nullptr) ? uselocale(loc) : nullptr;
  for (int c = 0; c < 256; ++c) {
    Glyph& g = out.g[c];
    const char32_t u = unicode_of(c);
    if (u < 0x80 || g.acs || (g.len == 1 && static_cast<unsigned char>(g.bytes[0]) < 0x80))
      continue;
    if (locale.east_asian) g.may_widen = true;
    if (locale_is_utf8 && charset == Charset::utf8 && wcwidth(static_cast<wchar_t>(u)) > 1)
      g.may_widen = true;
  }
  if (before != nullptr) uselocale(before);
  if (loc != static_cast<locale_t>(nullptr)) freelocale(loc);
}

}  // namespace con::term
