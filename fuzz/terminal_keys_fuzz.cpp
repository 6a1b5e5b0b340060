// The terminal key decoder on any bytes, split into reads anywhere and with timeouts anywhere:
// every keystroke it gives is a valid DOS key code, and once the timeout has passed nothing
// stays pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/display/terminal_keys.h"

namespace {

void check(const con::term::Keystroke& k) {
  if (k.count == 1 && k.codes[0] != 0) return;
  if (k.count == 2 && k.codes[0] == 0 && k.codes[1] != 0) return;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  con::term::KeyDecoder d;
  // The first byte of the input decides terminal strings to add, as terminfo would.
  if (size > 0 && (data[0] & 1)) {
    d.add("\x1b[W", con::term::extended_key(59));
    d.add("\x1bOP", con::term::extended_key(60));
    d.add("\x1b[1;5", con::term::extended_key(61));  // a prefix of common forms
  }
  con::term::Keystroke k;
  for (std::size_t i = 1; i < size; ++i) {
    // 0xfe in the input stands for a pause longer than the Esc timeout.
    const bool pause = data[i] == 0xfe;
    if (!pause) {
      while (!d.push(data[i]))
        while (d.next(k, true)) check(k);
    }
    while (d.next(k, pause)) check(k);
  }
  while (d.next(k, true)) check(k);
  if (d.pending()) std::abort();
  return 0;
}
