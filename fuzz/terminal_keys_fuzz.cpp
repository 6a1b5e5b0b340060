// The terminal key decoder on any bytes with pauses anywhere: every keystroke it gives is a
// valid DOS key code, nothing stays pending once the timeout has passed, keys typed after the
// timeout arrive whatever came before, and the keys are the same however the bytes are split
// into reads (one byte at a time, or reads of sizes the input
// chooses, taken out of the decoder only when it is full).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/display/terminal_keys.h"

namespace {

using con::term::KeyDecoder;
using con::term::Keystroke;

// 0xfe in the input stands for a pause longer than the Esc timeout.
constexpr std::uint8_t kPause = 0xfe;

void check(const Keystroke& k) {
  if (k.count == 1 && k.codes[0] != 0) return;
  if (k.count == 2 && k.codes[0] == 0 && k.codes[1] != 0) return;
  std::abort();
}

void setup(KeyDecoder& d, std::uint8_t flags) {
  // Terminal strings as terminfo would add them: one no built-in form knows, one overriding a
  // built-in form, and one that is a prefix of common forms.
  if (flags & 1) {
    d.add("\x1b[W", con::term::extended_key(59));
    d.add("\x1bOP", con::term::extended_key(60));
    d.add("\x1b[1;5", con::term::extended_key(61));
  }
}

void take(KeyDecoder& d, std::vector<Keystroke>& keys) {
  Keystroke k;
  while (d.next(k)) {
    check(k);
    keys.push_back(k);
  }
}

void pause(KeyDecoder& d, std::vector<Keystroke>& keys) {
  take(d, keys);
  if (!d.time_out()) std::abort();  // an empty queue always has room
  take(d, keys);
  if (d.pending()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  std::uint32_t split_seed = data[1];
  data += 2;
  size -= 2;

  // Byte by byte, the keys taken after every byte.
  std::vector<Keystroke> one_by_one;
  KeyDecoder a;
  setup(a, flags);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kPause) {
      pause(a, one_by_one);
      continue;
    }
    if (!a.push(data[i])) std::abort();  // taken after every byte: never full
    take(a, one_by_one);
  }
  pause(a, one_by_one);

  // Whatever came before, keys typed after a pause arrive as they are.
  std::vector<Keystroke> typed;
  for (std::uint8_t byte : {std::uint8_t{0x1b}, std::uint8_t{'['}, std::uint8_t{'A'},
                            std::uint8_t{'x'}, std::uint8_t{'\r'}}) {
    if (!a.push(byte)) std::abort();
    take(a, typed);
  }
  pause(a, typed);
  const std::vector<Keystroke> want = {con::term::extended_key(72), con::term::plain_key('x'),
                                       con::term::plain_key('\r')};
  if (typed != want) std::abort();

  // In reads of 1 to 300 bytes; a pause only ever comes between reads.
  std::vector<Keystroke> in_reads;
  KeyDecoder b;
  setup(b, flags);
  std::size_t i = 0;
  while (i < size) {
    split_seed = split_seed * 1103515245u + 12345u;
    const std::size_t read = 1 + (split_seed >> 16) % 300;
    for (std::size_t n = 0; n < read && i < size && data[i] != kPause; ++n, ++i) {
      while (!b.push(data[i])) take(b, in_reads);
    }
    if (i < size && data[i] == kPause) {
      pause(b, in_reads);
      ++i;
    }
  }
  pause(b, in_reads);

  if (one_by_one != in_reads) std::abort();
  return 0;
}
