#include "console/clock.h"

#include <chrono>
#include <thread>

namespace con {

static std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void clock_start(Clock& c, bool is_virtual) {
  c.is_virtual = is_virtual;
  c.virtual_us = 0;
  c.real_start_ns = steady_ns();
}

std::uint64_t clock_now_us(const Clock& c) {
  if (c.is_virtual) return c.virtual_us;
  return static_cast<std::uint64_t>((steady_ns() - c.real_start_ns) / 1000);
}

void clock_advance(Clock& c, std::uint64_t us) {
  if (c.is_virtual) c.virtual_us += us;
}

void clock_wait_until(Clock& c, std::uint64_t t_us) {
  if (c.is_virtual) {
    if (c.virtual_us < t_us) c.virtual_us = t_us;
    return;
  }
  const std::uint64_t now = clock_now_us(c);
  if (t_us > now) std::this_thread::sleep_for(std::chrono::microseconds(t_us - now));
}

}  // namespace con
