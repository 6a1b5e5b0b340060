// The terminal description's key strings (terminfo, through libtinfo). Kept in its own file:
// term.h defines macros with everyday names.
#include "console/display/terminal_keys.h"

#if defined(TVK_HAVE_TINFO)
#include <curses.h>
#include <term.h>
#endif

namespace con::term {

bool add_terminfo_keys(KeyDecoder& decoder, const char* term_name, int fd) {
#if defined(TVK_HAVE_TINFO)
  int error = 0;
  if (setupterm(term_name, fd, &error) != OK) return false;
  struct Capability {
    const char* name;
    Keystroke key;
  };
  // The extended names (kHOM5 and the like) are xterm's Ctrl-modified keys.
  static const Capability kCapabilities[] = {
      {"kf1", extended_key(59)},    {"kf2", extended_key(60)},    {"kf3", extended_key(61)},
      {"kf4", extended_key(62)},    {"kf5", extended_key(63)},    {"kf6", extended_key(64)},
      {"kf7", extended_key(65)},    {"kf8", extended_key(66)},    {"kf9", extended_key(67)},
      {"kf10", extended_key(68)},   {"kf11", extended_key(133)},  {"kf12", extended_key(134)},
      {"kcuu1", extended_key(72)},  {"kcud1", extended_key(80)},  {"kcub1", extended_key(75)},
      {"kcuf1", extended_key(77)},  {"khome", extended_key(71)},  {"kend", extended_key(79)},
      {"kpp", extended_key(73)},    {"knp", extended_key(81)},    {"kich1", extended_key(82)},
      {"kdch1", extended_key(83)},  {"kcbt", extended_key(15)},   {"kHOM5", extended_key(119)},
      {"kEND5", extended_key(117)}, {"kLFT5", extended_key(115)}, {"kRIT5", extended_key(116)},
      {"kPRV5", extended_key(132)}, {"kNXT5", extended_key(118)},
  };
  for (const Capability& c : kCapabilities) {
    const char* s = tigetstr(const_cast<char*>(c.name));
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) decoder.add(s, c.key);
  }
  del_curterm(cur_term);  // the decoder keeps copies
  return true;
#else
  (void)decoder;
  (void)term_name;
  (void)fd;
  return false;
#endif
}

}  // namespace con::term
