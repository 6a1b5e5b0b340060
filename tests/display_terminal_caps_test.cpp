// What terminals are sent: each terminal's description (terminfo) decides the colours, the
// cursor, the screens and the rest, and a program run on a pseudo-terminal under each TERM
// writes only sequences that the description lists (or the queries and xterm extensions a
// terminal said it takes).
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console/display/terminal_caps.h"
#include "console/display/terminal_frame.h"
#include "console/display/terminal_keys.h"
#include "console/machine.h"
#include "gtest/gtest.h"
#include "tests/support/pty.h"

// Last: term.h defines macros with everyday names.
#include <curses.h>
#include <term.h>

namespace {

using con::term::ColourMode;
using con::term::TermCaps;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";
const std::string kTvkapp = std::string(TVK_BINARY_DIR) + "/application/tvkapp";

bool have_terminfo(const char* name) {
  int status = 0;
  if (setupterm(const_cast<char*>(name), -1, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

// The output cut into ECMA-48 pieces: control sequences, control strings, escapes with their
// intermediates, single control bytes, and runs of text.
std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t j = i + 1;
    if (b == 0x1b && j < s.size() && s[j] == '[') {
      ++j;
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
             static_cast<unsigned char>(s[j]) <= 0x3f)
        ++j;
      ++j;  // the final byte
    } else if (b == 0x1b && j < s.size() && (s[j] == ']' || s[j] == 'P')) {
      const bool osc = s[j] == ']';
      ++j;
      // The Linux console's palette, ESC ] P n rrggbb and ESC ] R, has no terminator.
      if (osc && j < s.size() && s[j] == 'P') {
        j += 8;
      } else if (osc && j < s.size() && s[j] == 'R') {
        j += 1;
      } else {
        while (j < s.size() && s[j] != '\a' &&
               !(s[j] == 0x1b && j + 1 < s.size() && s[j + 1] == '\\'))
          ++j;
        j += j < s.size() && s[j] == '\a' ? 1 : 2;
      }
    } else if (b == 0x1b) {
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
             static_cast<unsigned char>(s[j]) <= 0x2f)
        ++j;
      ++j;
    } else if (b < 0x20 || b == 0x7f) {
      // one control byte
    } else {
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && s[j] != 0x7f) ++j;
    }
    out.push_back(s.substr(i, std::min(j, s.size()) - i));
    i = j;
  }
  return out;
}

bool is_sgr(const std::string& t) {
  return t.size() >= 3 && t[0] == 0x1b && t[1] == '[' && t.back() == 'm';
}

// What one terminal's description allows: whole sequences, and the SGR parameter groups
// (setaf 3, setab 44, bold 1 ...) that an SGR may combine.
struct Allowed {
  std::set<std::string> sequences;
  std::set<std::string> sgr_groups;
  bool palette = false;  // ESC ] P n rrggbb

  void add(const std::string& expansion) {
    for (const std::string& t : tokens(expansion)) {
      if (is_sgr(t)) {
        sgr_groups.insert(t.size() == 3 ? "0" : t.substr(2, t.size() - 3));
      } else if (static_cast<unsigned char>(t[0]) < 0x20 || t[0] == 0x7f) {
        sequences.insert(t);
      }
    }
  }
  // Every ;-separated run of the SGR's parameters is a group the terminal has.
  bool sgr_ok(const std::string& t) const {
    const std::string p = t.size() == 3 ? "0" : t.substr(2, t.size() - 3);
    std::vector<bool> reach(p.size() + 1, false);
    reach[0] = true;
    for (std::size_t a = 0; a < p.size(); ++a) {
      if (!reach[a]) continue;
      for (std::size_t b = a + 1; b <= p.size(); ++b)
        if ((b == p.size() || p[b] == ';') && sgr_groups.count(p.substr(a, b - a)))
          reach[b == p.size() ? b : b + 1] = true;
    }
    return reach[p.size()];
  }
  bool ok(const std::string& t) const {
    if (is_sgr(t)) return sgr_ok(t);
    if (t.compare(0, 3, "\x1b]P") == 0) return palette;
    if (static_cast<unsigned char>(t[0]) >= 0x20 && t[0] != 0x7f) return true;  // text
    return sequences.count(t) > 0;
  }
};

std::string cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = s; *p; ++p) {  // without padding
    if (p[0] == '$' && p[1] == '<' && std::strchr(p, '>')) {
      p = std::strchr(p, '>');
      continue;
    }
    out += *p;
  }
  return out;
}

std::string expand(const std::string& c, long a, long b = 0) {
  return c.empty() ? c : std::string(tiparm(c.c_str(), a, b));
}

// truecolor: the terminal said it takes 24-bit colours (COLORTERM); queried: it answers DA1
// and so may be asked.
Allowed allowed_for(const char* term, bool truecolor) {
  Allowed a;
  int status = 0;
  setupterm(const_cast<char*>(term), -1, &status);
  for (const char* name : {"smcup", "rmcup", "rmam", "smam",  "clear", "sgr0",  "civis",
                           "cnorm", "cvvis", "bel",  "smacs", "rmacs", "enacs", "oc",
                           "cuf1",  "bold",  "rev",  "blink", "cr",    "ind",   "Se"})
    a.add(cap(name));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) a.add(expand(cap("cup"), y, x));
  for (int n = 0; n <= 80; ++n) {
    a.add(expand(cap("cuf"), n));
    a.add(expand(cap("hpa"), n));
    a.add(expand(cap("ech"), n));
  }
  for (int n = 0; n <= 6; ++n) a.add(expand(cap("Ss"), n));
  const int colours = tigetnum(const_cast<char*>("colors"));
  for (int i = 0; i < colours && i < 256; ++i) {
    a.add(expand(cap("setaf"), i));
    a.add(expand(cap("setab"), i));
  }
  a.palette = cap("initc").compare(0, 3, "\x1b]P") == 0;
  const bool rgb = tigetflag(const_cast<char*>("RGB")) > 0 || colours >= 0x1000000;
  const bool queried = cap("u9") == "\x1b[c" && !a.palette;
  const bool xt = tigetflag(const_cast<char*>("XT")) > 0;
  const bool colon = rgb && expand(cap("setaf"), 0x123456).find(':') != std::string::npos;
  del_curterm(cur_term);
  if (queried) {
    // The questions themselves: DECRQSS of a 24-bit background, XTVERSION, a palette
    // colour (OSC 4), DECRQM 2026, DA1.
    a.add("\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>0q\x1b]4;1;?\x1b\\\x1b[?2026$p\x1b[c");
    // The status request (DSR) after a frame: its answer says the terminal took the frame.
    a.add("\x1b[5n");
  }
  if (xt)
    for (int rows : {25, 50}) a.add("\x1b[8;" + std::to_string(rows) + ";80t");
  if (truecolor && !colon) a.sgr_groups.insert("38;2;*");
  if (rgb && colon) a.sgr_groups.insert("38:2::*");
  return a;
}

// SGR groups of 24-bit colours, written as a pattern in the allowed set.
bool rgb_group(const Allowed& a, const std::string& t) {
  if (!is_sgr(t)) return false;
  const std::string p = t.substr(2, t.size() - 3);
  const bool semi = a.sgr_groups.count("38;2;*") > 0, colon = a.sgr_groups.count("38:2::*") > 0;
  std::size_t start = 0;
  std::string kept;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i <= p.size(); ++i)
    if (i == p.size() || p[i] == ';') {
      parts.push_back(p.substr(start, i - start));
      start = i + 1;
    }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (semi && (parts[i] == "38" || parts[i] == "48") && i + 4 < parts.size() &&
        parts[i + 1] == "2") {
      i += 4;
      continue;
    }
    if (colon && (parts[i].compare(0, 6, "38:2::") == 0 || parts[i].compare(0, 6, "48:2::") == 0))
      continue;
    kept += (kept.empty() ? "" : ";") + parts[i];
  }
  return kept.empty() || a.sgr_ok("\x1b[" + kept + "m");
}

struct TermCase {
  const char* term;
  ColourMode mode;
};
const TermCase kTerms[] = {
    {"vt100", ColourMode::mono},
    {"linux", ColourMode::linux_palette},
    {"screen", ColourMode::ansi8},
    {"tmux-256color", ColourMode::xterm256},
    {"xterm-256color", ColourMode::xterm256},
    {"xterm-direct", ColourMode::truecolor},
    {"rxvt-unicode-256color", ColourMode::xterm256},
};

TEST(TerminalCaps, EachTerminalGetsTheColoursItsDescriptionLists) {
  for (const TermCase& c : kTerms) {
    SCOPED_TRACE(c.term);
    if (!have_terminfo(c.term)) GTEST_SKIP() << "no terminfo for " << c.term << " (ncurses-term)";
    TermCaps caps;
    std::string error;
    ASSERT_TRUE(con::term::load_caps(c.term, caps, error)) << error;
    EXPECT_EQ(caps.colour, c.mode);
    EXPECT_EQ(caps.colon_rgb, std::string(c.term) == "xterm-direct");
  }
}

TEST(TerminalCaps, ProgramsWriteOnlyWhatTheTerminalsDescriptionLists) {
  if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
  for (const TermCase& c : kTerms) {
    if (!have_terminfo(c.term)) GTEST_SKIP() << "no terminfo for " << c.term;
    for (const bool colorterm : {false, true}) {
      SCOPED_TRACE(std::string(c.term) + (colorterm ? " COLORTERM=truecolor" : ""));
      // COLORTERM counts only for a terminal described with 256 colours.
      const Allowed allowed = allowed_for(c.term, colorterm && c.mode == ColourMode::xterm256);
      const std::vector<std::string> env = {std::string("TERM=") + c.term, "LANG=C.UTF-8",
                                            colorterm ? "COLORTERM=truecolor" : "COLORTERM="};
      struct Run {
        std::vector<std::string> argv;
        std::vector<support::PtyKey> keys;
        const char* shown;
      };
      const Run runs[] = {
          {{kProbe}, {{"PROBE", "a"}, {"97", "q"}}, "GOODBYE"},
          {{kTvkapp}, {{"ARTIST", "\x1b"}}, "applying!"},
      };
      for (const Run& r : runs) {
        // 24-bit colours change nothing else: the probe alone shows them.
        if (access(r.argv[0].c_str(), X_OK) != 0 || (colorterm && r.argv[0] != kProbe)) continue;
        const support::PtyRun run = support::run_on_pty(r.argv, env, r.keys);
        EXPECT_EQ(run.status, 0) << r.argv[0];
        EXPECT_NE(run.output.find(r.shown), std::string::npos) << r.argv[0];
        std::set<std::string> bad;
        for (const std::string& t : tokens(run.output))
          if (!allowed.ok(t) && !rgb_group(allowed, t)) bad.insert(t);
        std::string listed;
        for (const std::string& t : bad)
          for (char ch : t + " ") listed += ch == 0x1b ? std::string("\\e") : std::string(1, ch);
        EXPECT_TRUE(bad.empty()) << r.argv[0] << " wrote: " << listed;
      }
    }
  }
}

}  // namespace

namespace {

class CapsFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    m.video.cursor_shape = con::CursorShape::hidden;
  }
  void put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    m.video.cells[y * con::kColumns + x] = con::make_cell(ch, attr);
  }
  std::string frame(con::term::FrameWriter& w) {
    out.clear();
    w.frame(m, true, out);
    return {out.data(), out.size()};
  }
  TermCaps load(const char* term) {
    TermCaps caps;
    std::string error;
    if (!have_terminfo(term) || !con::term::load_caps(term, caps, error)) caps = {};
    return caps;
  }
  con::Machine& m = con::machine;
  con::term::OutBuffer out;
};

TEST_F(CapsFrame, WithoutColoursLightBackgroundsAreReversedAndBrightTextBold) {
  if (!have_terminfo("vt100")) GTEST_SKIP() << "no terminfo for vt100";
  const TermCaps caps = load("vt100");
  put(0, 0, 'H', 0x70);  // black on light grey: a highlight bar
  put(1, 0, 'Y', 0x1e);  // yellow on blue
  put(2, 0, 'g', 0x07);  // grey on black
  put(3, 0, 'x', 0x11);  // blue on blue: nothing to read
  con::term::FrameWriter w(ColourMode::mono);
  w.set_caps(caps);
  const std::string s = frame(w);
  EXPECT_NE(s.find("\x1b[7mH"), std::string::npos) << s;
  EXPECT_NE(s.find("\x1b[m\x0f\x1b[1mY"), std::string::npos) << s;
  EXPECT_NE(s.find("\x1b[m\x0fg "), std::string::npos) << s;
  EXPECT_EQ(s.find("x"), std::string::npos);
  for (const std::string& t : tokens(s))
    EXPECT_FALSE(is_sgr(t) &&
                 (t.find('3') != std::string::npos || t.find('4') != std::string::npos))
        << "no colour at all: " << t.substr(1);
}

TEST_F(CapsFrame, EightColoursShowBrightForegroundsInBold) {
  if (!have_terminfo("screen")) GTEST_SKIP() << "no terminfo for screen";
  const TermCaps caps = load("screen");
  put(0, 0, 'R', 0x1c);  // light red on blue
  put(1, 0, 'g', 0x07);  // grey on black
  put(2, 0, 'w', 0x97);  // grey on light blue (blink off would show it): blue at 8 colours
  con::term::FrameWriter w(ColourMode::ansi8);
  w.set_caps(caps);
  const std::string s = frame(w);
  EXPECT_NE(s.find("\x1b[1;31;44mR"), std::string::npos) << s;
  EXPECT_NE(s.find("\x1b[m\x0f\x1b[37;40mg"), std::string::npos) << s;

  // 16 colours: aixterm's bright ones, no bold.
  con::term::FrameWriter w16(ColourMode::ansi16);
  EXPECT_NE(frame(w16).find("\x1b[91;44mR"), std::string::npos);
}

}  // namespace
