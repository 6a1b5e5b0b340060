// Glyphs in every character set: the fallbacks and the line-drawing set where a set lacks a
// glyph, and the probe run on a pseudo-terminal under LANG=C, an ISO-8859-1 locale and
// --charset=cp437: its bytes are valid in that set, and a terminal reading them in that set
// (libvterm, after the bytes are decoded from it) shows the documented glyphs.
#include <iconv.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/display/terminal_caps.h"
#include "console/display/terminal_charset.h"
#include "console/display/terminal_frame.h"
#include "console/machine.h"
#include "gtest/gtest.h"
#include "tests/support/pty.h"

namespace {

using namespace con::term;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";

std::string bytes_of(const Glyph& g) {
  return std::string(g.bytes, g.len);
}

TEST(TerminalCharset, GlyphsASetLacksAreDrawnByTheirFallbacks) {
  const LocaleCharset c_locale{"ANSI_X3.4-1968", false};
  TermCaps no_acs;  // a terminal without a line-drawing set
  struct Case {
    Charset charset;
    const TermCaps* caps;
    std::uint8_t code;
    const char* bytes;
    bool acs;
  };
  const Case cases[] = {
      // ASCII on xterm: lines and shades from its line-drawing set, double lines single.
      {Charset::ascii, &xterm_caps(), 0xc4, "q", true},
      {Charset::ascii, &xterm_caps(), 0xcd, "q", true},
      {Charset::ascii, &xterm_caps(), 0xc9, "l", true},
      {Charset::ascii, &xterm_caps(), 0xb1, "a", true},
      {Charset::ascii, &xterm_caps(), 0xdb, "#", false},  // xterm's set has no block
      {Charset::ascii, &xterm_caps(), 0x01, "?", false},
      {Charset::ascii, &xterm_caps(), 'A', "A", false},
      // Without a line-drawing set: the closest ASCII.
      {Charset::ascii, &no_acs, 0xb3, "|", false},
      {Charset::ascii, &no_acs, 0xcd, "=", false},
      {Charset::ascii, &no_acs, 0xbc, "+", false},
      {Charset::ascii, &no_acs, 0xb0, "#", false},
      {Charset::ascii, &no_acs, 0xdc, "_", false},
      {Charset::ascii, &no_acs, 0xdf, "\"", false},
      {Charset::ascii, &no_acs, 0x82, "?", false},  // é
      {Charset::ascii, &no_acs, 0xff, " ", false},
      // Code page 437 bytes, but never a C0 or C1 control.
      {Charset::cp437, &no_acs, 0xc4, "\xc4", false},
      {Charset::cp437, &no_acs, 0xdb, "\xdb", false},
      {Charset::cp437, &no_acs, 0x9b, "?", false},
      {Charset::cp437, &no_acs, 0x1b, "?", false},
      {Charset::cp437, &no_acs, 0x7f, "?", false},
      // The locale's set through iconv: C is ASCII.
      {Charset::locale, &no_acs, 0xc4, "-", false},
      {Charset::utf8, &no_acs, 0xc4, "\u2500", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.charset) << " code " << int(c.code));
    GlyphSet set;
    build_glyphs(c.charset, c_locale, *c.caps, set);
    EXPECT_EQ(bytes_of(set.g[c.code]), c.bytes);
    EXPECT_EQ(set.g[c.code].acs, c.acs);
  }
  GlyphSet latin1;
  build_glyphs(Charset::locale, {"ISO-8859-1", false}, no_acs, latin1);
  EXPECT_EQ(bytes_of(latin1.g[0x82]), "\xe9");  // é
  EXPECT_EQ(bytes_of(latin1.g[0xc4]), "-");

  // An East Asian locale: the next cell is placed anew after every symbol.
  GlyphSet wide;
  build_glyphs(Charset::utf8, {"UTF-8", true}, no_acs, wide);
  EXPECT_TRUE(wide.g[0xc4].may_widen);
  EXPECT_FALSE(wide.g[std::uint8_t{'A'}].may_widen);
  EXPECT_FALSE(utf8_glyphs().g[0xc4].may_widen);
  EXPECT_TRUE(utf8_glyphs().g[0x01].may_widen);  // ☺, drawn as an emoji by some terminals
}

// A terminal of an East Asian locale that draws every symbol two cells wide: where each glyph
// of the output starts, by row and column.
std::vector<std::vector<char32_t>> wide_terminal(const std::string& out, int rows) {
  std::vector<std::vector<char32_t>> screen(rows, std::vector<char32_t>(80, 0));
  int row = 0, col = 0;
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
      std::size_t j = i + 2;
      std::vector<int> params(1, 0);
      while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7e)) {
        if (out[j] == ';') params.push_back(0);
        if (out[j] >= '0' && out[j] <= '9') params.back() = params.back() * 10 + (out[j] - '0');
        ++j;
      }
      const char final = j < out.size() ? out[j] : 0;
      if (final == 'H') {
        row = std::max(params[0], 1) - 1;
        col = params.size() > 1 ? std::max(params[1], 1) - 1 : 0;
      } else if (final == 'C') {
        col += std::max(params[0], 1);
      } else if (final == 'G') {
        col = std::max(params[0], 1) - 1;
      }
      i = j + 1;
    } else if (out[i] == '\r') {
      col = 0;
      ++i;
    } else if (out[i] == '\n') {
      ++row;
      ++i;
    } else {
      char32_t u = 0;
      const std::size_t n = con::utf8_decode(out.data() + i, out.size() - i, u);
      if (row < rows && col < 80) screen[row][col] = u;
      col += u < 0x80 ? 1 : 2;
      i += n == 0 ? 1 : n;
    }
  }
  return screen;
}

TEST(TerminalCharset, RowsStayEightyColumnsWhereSymbolsAreDrawnWide) {
  con::machine_reset(true);
  con::Machine& m = con::machine;
  m.video.cursor_shape = con::CursorShape::hidden;
  const std::uint8_t kRow[] = {0xc9, 0xcd, 0xcd, 'A', 0xb0, 0xb1, 'B', 0xbb, 0x01, 'x'};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 80; ++x)
      m.video.cells[y * 80 + x] = con::make_cell(kRow[(x + y) % sizeof kRow], 0x07);
  GlyphSet wide;
  build_glyphs(Charset::utf8, {"UTF-8", true}, xterm_caps(), wide);
  FrameWriter w;
  w.set_glyphs(wide);
  OutBuffer out;
  w.frame(m, true, out);
  m.video.cursor_y = 2;  // the screen left on exit: rows 0 and 1 printed whole
  OutBuffer last;
  final_screen(m, ColourMode::truecolor, last, xterm_caps(), wide);
  for (const std::string& bytes :
       {std::string(out.data(), out.size()), "\x1b[1;1H" + std::string(last.data(), last.size())}) {
    const auto screen = wide_terminal(bytes, 3);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 80; ++x)
        ASSERT_EQ(screen[y][x], con::kCp437ToUnicode[kRow[(x + y) % sizeof kRow]])
            << "row " << y << " column " << x;
  }
}

// A private copy of the ISO-8859-1 locale, made once (localedef), so the test needs no root.
std::string latin1_locale_dir() {
  static const std::string dir = [] {
    const std::string d = std::string(TVK_BINARY_DIR) + "/tests/locales";
    if (access((d + "/en_US.ISO-8859-1").c_str(), F_OK) == 0) return d;
    const std::string cmd = "mkdir -p '" + d + "' && localedef -i en_US -f ISO-8859-1 '" + d +
                            "/en_US.ISO-8859-1' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? d : std::string();
  }();
  return dir;
}

// The bytes decoded from a character set into UTF-8; false where one is not valid there.
bool decode(const std::string& bytes, const char* charset, std::string& utf8) {
  utf8.clear();
  if (std::string(charset) == "CP437") {
    for (unsigned char b : bytes) {
      if (b >= 0x80 && b < 0xa0) return false;  // C1 controls to a terminal
      char u[4];
      utf8.append(u, b < 0x80 ? (u[0] = static_cast<char>(b), 1)
                              : con::utf8_encode(con::kCp437ToUnicode[b], u));
    }
    return true;
  }
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = bytes;
  char* in_p = in.data();
  std::size_t in_left = in.size();
  std::string out(in.size() * 4 + 16, '\0');
  char* out_p = out.data();
  std::size_t out_left = out.size();
  const bool ok = iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  utf8 = out;
  for (unsigned char b : bytes)
    if (b >= 0x80 && b < 0xa0 && std::string(charset) != "ASCII") return false;
  return ok;
}

// Row y of the alternate screen a terminal shows after these bytes (UTF-8).
std::vector<std::string> screen_rows(const std::string& utf8, int rows) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, utf8.data(), utf8.size());
  std::vector<std::string> out;
  for (int y = 0; y < rows; ++y) {
    std::string row;
    for (int x = 0; x < 80; ++x) {
      VTermScreenCell c;
      vterm_screen_get_cell(screen, VTermPos{y, x}, &c);
      char u[4];
      row.append(u, con::utf8_encode(c.chars[0] == 0 ? U' ' : c.chars[0], u));
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out.push_back(row);
  }
  vterm_free(vt);
  return out;
}

TEST(TerminalCharset, ProbeOnAPtyInEachSetShowsTheDocumentedGlyphs) {
  if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
  const std::string locales = latin1_locale_dir();
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* option;
    const char* charset;  // the set the output is read in
    const char* row1;     // █☺░
    const char* row2;     // ← ] 0 ; X BEL CSI 2 J DCS OSC DEL ← [ 2 J
    const char* typed;    // é in that set, then a
    const char* codes;    // what the probe read
  };
  const Case cases[] = {
      {"LANG=C",
       {"LANG=C"},
       nullptr,
       "ASCII",
       "#?\u2592",
       "?]0;X\u00b7?2J????[2J",
       "\xc3\xa9"
       "a",
       "97"},
      {"ISO-8859-1",
       // glibc keeps the LOCPATH it read to the end, which the leak checker would report.
       {"LANG=en_US.ISO-8859-1", "LOCPATH=" + locales, "ASAN_OPTIONS=detect_leaks=0"},
       nullptr,
       "ISO-8859-1",
       "#?\u2592",
       "?]0;X\u00b7\u00a22J\u00c9\u00a5??[2J",
       "\xe9"
       "a",
       "130 97"},
      {"--charset=cp437",
       {"LANG=C.UTF-8"},
       "--charset=cp437",
       "CP437",
       "\u2588?\u2591",
       "?]0;X\u00b7?2J????[2J",
       "\x82"
       "a",
       "130 97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.charset) == "ISO-8859-1" && locales.empty()) {
      ADD_FAILURE() << "cannot make the en_US.ISO-8859-1 locale (localedef, package locales)";
      continue;
    }
    std::vector<std::string> env = c.env;
    env.push_back("TERM=xterm-256color");
    env.push_back("COLORTERM=truecolor");
    std::vector<std::string> argv = {kProbe};
    if (c.option) argv.push_back(c.option);
    const support::PtyRun run = support::run_on_pty(argv, env, {{"PROBE", c.typed}, {"97", "q"}});
    EXPECT_EQ(run.status, 0);
    // The program's own screen, before it gives the main screen back.
    const std::string shown = run.output.substr(0, run.output.find("\x1b[?1049l"));
    std::string utf8;
    ASSERT_TRUE(decode(shown, c.charset, utf8)) << "bytes not valid in " << c.charset;
    const std::vector<std::string> rows = screen_rows(utf8, 4);
    EXPECT_EQ(rows[0], "PROBE");
    EXPECT_EQ(rows[1], c.row1);
    EXPECT_EQ(rows[2], c.row2);
    EXPECT_EQ(rows[3], c.codes) << "typed text read in the same set";
  }
}

}  // namespace
