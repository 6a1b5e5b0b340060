// What a terminal can do and the strings that do it, from its terminal description
// (terminfo): colours, the cursor's visibility and shape, the alternate screen, autowrap,
// synchronized updates and the line-drawing set. Frames are built from these strings only, so
// a terminal is never sent a sequence its description does not list (xterm's 24-bit colours
// and synchronized updates only where the terminal says it understands them).
#pragma once
#include <cstdint>
#include <string>

#include "console/display/terminal_colour.h"

namespace con::term {

struct TermCaps {
  // The best colours the description lists (before any query of the terminal).
  ColourMode colour = ColourMode::truecolor;
  // 24-bit colours as 38:2::r:g:b (xterm-direct and its kind) instead of 38;2;r;g;b.
  bool colon_rgb = false;
  // SGR parameters of setaf / setab for the indexed colours (empty past the terminal's).
  std::string fg_param[256];
  std::string bg_param[256];
  // Attributes as SGR parameters ("1", "7", "5"; empty where the terminal lacks them).
  std::string bold, reverse, blink;

  // Each string is empty where the terminal lacks it.
  std::string enter_screen, leave_screen;  // smcup, rmcup
  std::string wrap_off, wrap_on;           // rmam, smam
  std::string erase_screen;                // clear: home and erase the screen
  std::string sgr0;                        // all attributes off
  std::string cursor_hide, cursor_show;    // civis, cnorm
  std::string cursor_very_visible;         // cvvis: the solid cursor without Ss
  // Ss: the blinking block, the blinking underline and the user's own shape.
  std::string cursor_block, cursor_underline, cursor_default;
  bool move_right = true;  // cuf as CSI n C (else every move is a cup)
  bool column = true;      // hpa as CSI n G
  bool rings_bell = true;  // bel is BEL
  bool resize = true;      // xterm's window operations (XT): a too-small terminal is asked to grow
  bool autowrap_glitch = false;  // am without xenl: the last cell of the screen scrolls it
  bool sync = true;              // synchronized updates (CSI ? 2026 h / l)
  // The terminal answers DA1 (CSI c), so it may be asked what it can do.
  bool can_query = true;
  // The Linux console's palette slots (initc in its ESC ] P form).
  bool palette_slots = false;
  std::string palette_reset;  // oc: the palette as it was

  // The line-drawing set: the byte each VT100 line-drawing character (0x60-0x7e) is sent as
  // while the set is in (0: the terminal lacks it), and the strings that switch it.
  char acs[128] = {};
  std::string acs_on, acs_off, acs_enable;  // smacs, rmacs, enacs
};

// What today's xterm-like terminals take: 24-bit colours, DECSCUSR, the alternate screen,
// synchronized updates.
const TermCaps& xterm_caps();

// The description of the terminal named (TERM's for nullptr). False when there is none, or
// when it cannot place the cursor with the usual CSI sequences (error says why).
bool load_caps(const char* term_name, TermCaps& caps, std::string& error);

}  // namespace con::term
