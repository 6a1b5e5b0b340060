// The machine's clock: real time, or virtual time that only moves when the program waits
// (delay, a keystroke) or touches the hardware (a status-port read costs one microsecond).
#pragma once
#include <cstdint>

namespace con {

struct Clock {
  bool is_virtual = false;
  std::uint64_t virtual_us = 0;    // virtual time since start
  std::int64_t real_start_ns = 0;  // steady clock at start
  // Real: a moment the clock was moved on to ahead of real time, which the clock shows until
  // real time has caught up with it.
  std::uint64_t ahead_us = 0;
};

void clock_start(Clock& c, bool is_virtual);
std::uint64_t clock_now_us(const Clock& c);
// Virtual: the clock moves on by us. Real: nothing (real time moves by itself).
void clock_advance(Clock& c, std::uint64_t us);
// Virtual: the clock jumps forward to t if it is earlier. Real: sleeps until t.
void clock_wait_until(Clock& c, std::uint64_t t_us);
// Real: the clock shows t at once if it is later, and sleeps only once it is more than a
// couple of milliseconds ahead of real time, so short waits cost a wake-up every few of them
// and still take their full time. Virtual: as clock_wait_until.
void clock_run_ahead(Clock& c, std::uint64_t t_us);

}  // namespace con
