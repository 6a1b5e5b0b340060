// The terminal description's key strings and capabilities (terminfo, through libtinfo). Kept
// in its own file: term.h defines macros with everyday names.
#include <cstring>
#include <string>

#include "console/display/terminal_caps.h"
#include "console/display/terminal_frame.h"
#include "console/display/terminal_keys.h"
#include "console/dos_keys.h"

#if defined(TVK_HAVE_TINFO)
#include <curses.h>
#include <term.h>
#endif

namespace con::term {

#if defined(TVK_HAVE_TINFO)
namespace {

// A string capability without its padding ($<5>), or "" where the terminal lacks it.
std::string cap_string(const char* s) {
  std::string out;
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string str(const char* name) {
  return cap_string(tigetstr(const_cast<char*>(name)));
}

bool flag(const char* name) {
  return tigetflag(const_cast<char*>(name)) > 0;
}

// The capability with its parameters filled in ("" where it is missing).
std::string with(const std::string& cap, long a, long b = 0) {
  if (cap.empty()) return cap;
  return cap_string(tiparm(cap.c_str(), a, b));
}

// The parameters of a lone SGR sequence (ESC [ params m); false for anything else.
bool sgr_params(const std::string& s, std::string& params) {
  if (s.size() < 3 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return false;
  params = s.substr(2, s.size() - 3);
  for (char c : params)
    if (!(c >= '0' && c <= '9') && c != ';' && c != ':') return false;
  return true;
}

}  // namespace
#endif

bool load_caps(const char* term_name, TermCaps& caps, std::string& error) {
#if defined(TVK_HAVE_TINFO)
  int status = 0;
  if (setupterm(term_name, -1, &status) != OK) {
    // Without a description the terminal is taken to be like xterm, as most are.
    caps = xterm_caps();
    return true;
  }
  caps = TermCaps{};
  const std::string cup = str("cup");
  if (with(cup, 12, 40) != "\x1b[13;41H") {
    error = "this terminal cannot place the cursor with CSI sequences";
    del_curterm(cur_term);
    return false;
  }
  caps.move_right = with(str("cuf"), 5) == "\x1b[5C";
  caps.column = with(str("hpa"), 4) == "\x1b[5G";
  caps.rings_bell = str("bel") == "\a";
  caps.resize = flag("XT");
  caps.autowrap_glitch = flag("am") && !flag("xenl");
  caps.can_query = str("u9") == "\x1b[c";
  caps.sync = !str("Sync").empty();

  const int colours = tigetnum(const_cast<char*>("colors"));
  const std::string setaf = str("setaf"), setab = str("setab");
  bool indexed = colours >= 8 && !setaf.empty() && !setab.empty();
  for (int i = 0; indexed && i < 256 && i < colours; ++i)
    indexed = sgr_params(with(setaf, i), caps.fg_param[i]) &&
              sgr_params(with(setab, i), caps.bg_param[i]);
  if (!indexed)
    for (int i = 0; i < 256; ++i) caps.fg_param[i].clear(), caps.bg_param[i].clear();
  std::string probe;
  if (indexed && (flag("RGB") || flag("Tc") || colours >= 0x1000000)) {
    caps.colour = ColourMode::truecolor;
    caps.colon_rgb =
        sgr_params(with(setaf, 0x123456), probe) && probe.find(':') != std::string::npos;
  } else if (indexed && colours >= 256) {
    caps.colour = ColourMode::xterm256;
  } else if (indexed && colours >= 16) {
    caps.colour = ColourMode::ansi16;
  } else if (indexed) {
    caps.colour = ColourMode::ansi8;
  } else {
    caps.colour = ColourMode::mono;
  }
  const std::string initc = str("initc");
  caps.palette_slots = indexed && flag("ccc") && initc.compare(0, 3, "\x1b]P") == 0;
  if (caps.palette_slots) {
    caps.colour = ColourMode::linux_palette;
    caps.palette_reset = str("oc");
  }

  if (!sgr_params(str("bold"), caps.bold)) caps.bold.clear();
  if (!sgr_params(str("rev"), caps.reverse)) caps.reverse.clear();
  if (!sgr_params(str("blink"), caps.blink)) caps.blink.clear();
  caps.enter_screen = str("smcup");
  caps.leave_screen = str("rmcup");
  caps.wrap_off = str("rmam");
  caps.wrap_on = str("smam");
  if (caps.wrap_on.empty()) caps.wrap_off.clear();
  caps.erase_screen = str("clear");
  caps.sgr0 = str("sgr0");
  caps.cursor_hide = str("civis");
  caps.cursor_show = str("cnorm");
  caps.cursor_very_visible = str("cvvis");
  const std::string ss = str("Ss");
  caps.cursor_block = with(ss, 1);
  caps.cursor_underline = with(ss, 3);
  caps.cursor_default = with(ss, 0);

  const std::string acsc = str("acsc");
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto from = static_cast<unsigned char>(acsc[i]);
    if (from < 128) caps.acs[from] = acsc[i + 1];
  }
  caps.acs_on = str("smacs");
  caps.acs_off = str("rmacs");
  caps.acs_enable = str("enacs");
  if (caps.acs_on.empty() || caps.acs_off.empty()) std::memset(caps.acs, 0, sizeof caps.acs);
  del_curterm(cur_term);
  return true;
#else
  (void)term_name;
  (void)error;
  caps = xterm_caps();
  return true;
#endif
}

bool add_terminfo_keys(KeyDecoder& decoder, const char* term_name, int fd) {
#if defined(TVK_HAVE_TINFO)
  int error = 0;
  if (setupterm(term_name, fd, &error) != OK) return false;
  struct Capability {
    const char* name;
    Keystroke key;
  };
  // The extended names (kHOM5 and the like) are xterm's Ctrl-modified keys.
  auto plain = [](DosKey k) { return extended_key(dos_key(k).plain); };
  auto ctrl = [](DosKey k) { return extended_key(dos_key(k).ctrl); };
  const Capability kCapabilities[] = {
      {"kf1", plain(DosKey::f1)},
      {"kf2", plain(DosKey::f2)},
      {"kf3", plain(DosKey::f3)},
      {"kf4", plain(DosKey::f4)},
      {"kf5", plain(DosKey::f5)},
      {"kf6", plain(DosKey::f6)},
      {"kf7", plain(DosKey::f7)},
      {"kf8", plain(DosKey::f8)},
      {"kf9", plain(DosKey::f9)},
      {"kf10", plain(DosKey::f10)},
      {"kf11", plain(DosKey::f11)},
      {"kf12", plain(DosKey::f12)},
      {"kcuu1", plain(DosKey::up)},
      {"kcud1", plain(DosKey::down)},
      {"kcub1", plain(DosKey::left)},
      {"kcuf1", plain(DosKey::right)},
      {"khome", plain(DosKey::home)},
      {"kend", plain(DosKey::end)},
      {"kpp", plain(DosKey::page_up)},
      {"knp", plain(DosKey::page_down)},
      {"kich1", plain(DosKey::insert)},
      {"kdch1", plain(DosKey::del)},
      {"kcbt", extended_key(kShiftTabScan)},
      {"kHOM5", ctrl(DosKey::home)},
      {"kEND5", ctrl(DosKey::end)},
      {"kLFT5", ctrl(DosKey::left)},
      {"kRIT5", ctrl(DosKey::right)},
      {"kPRV5", ctrl(DosKey::page_up)},
      {"kNXT5", ctrl(DosKey::page_down)},
  };

  for (const Capability& c : kCapabilities) {
    const char* s = tigetstr(const_cast<char*>(c.name));
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) decoder.add(s, c.key);
  }
  // km: a Meta key that sets the eighth bit, so U+00B0-U+00B9 may be Alt+digit (xterm, mlterm).
  decoder.set_meta_digits(tigetflag(const_cast<char*>("km")) > 0);
  del_curterm(cur_term);  // the decoder keeps copies
  return true;
#else
  (void)decoder;
  (void)term_name;
  (void)fd;
  return false;
#endif
}

FrameTraits terminfo_frame_traits(const char* term_name, int fd) {
  FrameTraits traits;
#if defined(TVK_HAVE_TINFO)
  int error = 0;
  if (setupterm(term_name, fd, &error) != OK) return traits;
  traits.erase_in_colour = tigetflag(const_cast<char*>("bce")) > 0;
  traits.erases_runs = str("ech") == "\x1b[%p1%dX";
  traits.blinks = !str("blink").empty();
  const std::string mouse = str("kmous");
  if (!mouse.empty())
    traits.mouse = mouse == "\x1b[<" ? FrameTraits::Mouse::sgr : FrameTraits::Mouse::x10;
  del_curterm(cur_term);
#else
  (void)term_name;
  (void)fd;
#endif
  return traits;
}

}  // namespace con::term
