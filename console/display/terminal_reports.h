// What the terminal sends that is meant for the display, not the program: the answer to the
// display's status request (CSI 0 n, the sign that the terminal has taken everything written
// before the request), mouse reports (the wheel moves the view of a short terminal; clicks
// are dropped) and Shift+Up / Shift+Down, which move that view too while rows are hidden.
// These are taken out of the bytes before the keys are decoded.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con::term {

struct DisplayEvents {
  int answers = 0;  // status requests answered
  int scroll = 0;   // rows to move the view by: negative up, positive down
};

class ReportFilter {
 public:
  // Writes the bytes of in (at most kMaxRead) that are keys to keys (room for kMaxHeld +
  // kMaxRead bytes), returns how many, and counts the display's events. shift_arrows: Shift+Up and
  // Shift+Down move the view (else they stay keys). A sequence cut off at the end of in is held
  // back until the next call.
  std::size_t take(const std::uint8_t* in, std::size_t n, bool shift_arrows, std::uint8_t* keys,
                   DisplayEvents& events);
  // Hands over what was held back (it waited long enough to be keys after all).
  std::size_t release(std::uint8_t* keys);
  bool holding() const { return held_len_ > 0; }

  static constexpr std::size_t kMaxHeld = 32;
  static constexpr std::size_t kMaxRead = 1024;

 private:
  std::uint8_t held_[kMaxHeld];
  std::size_t held_len_ = 0;
};

}  // namespace con::term
