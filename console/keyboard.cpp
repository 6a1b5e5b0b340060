#include "console/keyboard.h"

namespace con {

bool keyboard_empty(const Keyboard& k) {
  return k.count == 0;
}

bool keyboard_type(Keyboard& k, const std::uint8_t* codes, std::size_t n) {
  if (k.count + n > kKeyBufferSize) return false;
  for (std::size_t i = 0; i < n; ++i) k.codes[(k.head + k.count + i) % kKeyBufferSize] = codes[i];
  k.count += n;
  return true;
}

std::uint8_t keyboard_read(Keyboard& k) {
  const std::uint8_t c = k.codes[k.head];
  k.head = (k.head + 1) % kKeyBufferSize;
  --k.count;
  return c;
}

void keyboard_clear(Keyboard& k) {
  k.head = 0;
  k.count = 0;
}

}  // namespace con
