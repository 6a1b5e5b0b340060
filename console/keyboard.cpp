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
  ++k.taken;
  return c;
}

bool keyboard_remove(Keyboard& k, std::uint8_t code) {
  const auto at = [&k](std::size_t i) -> std::uint8_t& {
    return k.codes[(k.head + i) % kKeyBufferSize];
  };
  for (std::size_t i = 0; i < k.count; ++i) {
    if (at(i) == 0) {  // an extended key: its scan code is not a keystroke of its own
      ++i;
      continue;
    }
    if (at(i) != code) continue;
    for (std::size_t j = i; j + 1 < k.count; ++j) at(j) = at(j + 1);
    --k.count;
    return true;
  }
  return false;
}

void keyboard_clear(Keyboard& k) {
  k.head = 0;
  k.count = 0;
  k.taken = 0;
}

}  // namespace con
