// The keyboard buffer: key codes as getch returns them, an extended key as 0 then its scan
// code. Both codes of an extended key enter and fit together or not at all.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con {

constexpr std::size_t kKeyBufferSize = 256;

struct Keyboard {
  std::uint8_t codes[kKeyBufferSize];
  std::size_t head = 0;     // next code to read
  std::size_t count = 0;    // codes waiting
  std::uint64_t taken = 0;  // codes read since the start (a display looks at the last ones)
};

bool keyboard_empty(const Keyboard& k);
// Puts one keystroke of one or two codes; false (and nothing stored) when it does not fit.
bool keyboard_type(Keyboard& k, const std::uint8_t* codes, std::size_t n);
std::uint8_t keyboard_read(Keyboard& k);  // precondition: not empty
// Takes out the first waiting keystroke that is this one code, wherever it waits (not the scan
// code of an extended key); the others stay in their order. False when there is none.
bool keyboard_remove(Keyboard& k, std::uint8_t code);
void keyboard_clear(Keyboard& k);

}  // namespace con
