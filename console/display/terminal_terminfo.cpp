// The terminal description's key strings (terminfo, through libtinfo). Kept in its own file:
// term.h defines macros with everyday names.
#include "console/display/terminal_keys.h"
#include "console/dos_keys.h"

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
