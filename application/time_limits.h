// How long an applicant may leave the program without a key (--idle) and how long a session
// may last in all (a board's drop file): a notice on the last row a minute before, then the
// application is closed as incomplete and the program ends.
#pragma once
#include <cstdint>
#include <string>

#include "console/cell.h"

namespace app {

constexpr int kTimedOutStatus = 4;

struct TimeLimitsState {
  unsigned idle_minutes = 0;              // 0: no limit
  unsigned session_minutes = 0;           // 0: no limit; counted from the program's start
  bool warned = false;                    // the notice is on the screen
  std::uint64_t warned_after_key_us = 0;  // the last key before the notice
  con::cell saved_row[80] = {};           // what the notice covers
};
extern TimeLimitsState time_limits;
void reset_time_limits();

// --idle=MINUTES: 1 to 1440. False with a message otherwise.
bool set_idle_minutes(const char* value, std::string& error);
// The time a session may last in all, in minutes (at least 1).
void set_session_minutes(unsigned minutes);

// Starts watching the keyboard's waits (nothing when no limit is set).
void START_TIME_LIMITS();

// The watch on the keyboard's waits (con::KeyWaitWatch).
std::uint64_t time_limits_watch(std::uint64_t now_us, std::uint64_t last_key_us);

}  // namespace app
