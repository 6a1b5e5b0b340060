/*
 * Holds the built-in description of an xterm-like terminal, filled in once on the first call and
 * shared by reference afterwards.
 */
#include "console/display/terminal_caps.h"

namespace con::term {

namespace {

TermCaps make_xterm_caps() {
  TermCaps c;
  c.colour = ColourMode::truecolor;
  for (int i = 0; i < 256; ++i) {
    const std::string n = std::to_string(i);
    // Three forms by index: 3 gives "33" and "43", 9 gives "91" and "101", 200 gives "38;5;200"
    // and "48;5;200".
    c.fg_param[i] = i < 8 ? "3" + n : i < 16 ? "9" + std::to_string(i - 8) : "38;5;" + n;
    c.bg_param[i] = i < 8 ? "4" + n : i < 16 ? "10" + std::to_string(i - 8) : "48;5;" + n;
  }
  c.bold = "1";
  c.reverse = "7";
  c.blink = "5";
  c.enter_screen = "\x1b[?1049h";
  c.leave_screen = "\x1b[?1049l";
  c.wrap_off = "\x1b[?7l";
  c.wrap_on = "\x1b[?7h";
  c.erase_screen = "\x1b[H\x1b[2J";
  c.sgr0 = "\x1b[0m";
  c.cursor_hide = "\x1b[?25l";
  c.cursor_show = "\x1b[?25h";
  c.cursor_very_visible = "\x1b[?25h";
  c.cursor_block = "\x1b[1 q";
  c.cursor_underline = "\x1b[3 q";
  c.cursor_default = "\x1b[0 q";
  // Pairs of line-drawing character and byte sent. Characters not listed, such as '0', stay 0 in
  // acs, so build_glyphs uses ASCII for them.
  static constexpr char kLines[] = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  for (std::size_t i = 0; i + 1 < sizeof kLines; i += 2)
    c.acs[static_cast<unsigned char>(kLines[i])] = kLines[i + 1];
  c.acs_on = "\x1b(0";
  c.acs_off = "\x1b(B";
  return c;
}

}  // namespace

const TermCaps& xterm_caps() {
  static const TermCaps caps = make_xterm_caps();
  return caps;
}

}  // namespace con::term
