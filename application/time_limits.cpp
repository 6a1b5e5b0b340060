#include "application/time_limits.h"

#include <cstdio>
#include <cstdlib>

#include "application/closing_words.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "application/questionnaires.h"
#include "console/conio.h"
#include "console/machine.h"

namespace app {

TimeLimitsState time_limits;

namespace {

constexpr std::uint64_t kMinuteUs = 60'000'000;
constexpr unsigned kNoticeRow = 24;
constexpr unsigned kMostMinutes = 24 * 60;

std::uint64_t minutes_us(unsigned minutes) {
  return std::uint64_t{minutes} * kMinuteUs;
}

// When the program ends: the nearer of the two limits.
std::uint64_t end_us(std::uint64_t last_key_us) {
  std::uint64_t end = 0;
  if (time_limits.idle_minutes != 0) end = last_key_us + minutes_us(time_limits.idle_minutes);
  if (time_limits.session_minutes != 0) {
    const std::uint64_t session = minutes_us(time_limits.session_minutes);
    if (end == 0 || session < end) end = session;
  }
  return end;
}

void show_notice(std::uint64_t now_us, std::uint64_t end) {
  const con::cell* row = FARPTR + kNoticeRow * 80;
  for (int x = 0; x < 80; ++x) time_limits.saved_row[x] = row[x];
  const unsigned seconds = static_cast<unsigned>((end - now_us + 999'999) / 1'000'000);
  char in[24] = "a minute";
  if (seconds < 60) std::snprintf(in, sizeof in, "%u second%s", seconds, seconds == 1 ? "" : "s");
  char text[81];
  std::snprintf(text, sizeof text,
                "No key for a while: this application closes in %s. A key goes on.", in);
  // Light red and red at its ends, as the form's own lines, grey between.
  int length = 0;
  while (text[length] != '\0') ++length;
  const int start = (80 - length) / 2;
  for (int x = 0; x < 80; ++x) {
    const int k = x - start;
    const char c = k >= 0 && k < length ? text[k] : ' ';
    std::uint8_t attribute = 0x07;
    if (k == 0 || k == length - 1) attribute = 0x0C;
    CHARPUT(static_cast<std::uint8_t>(c), attribute, static_cast<unsigned>(x), kNoticeRow);
  }
  time_limits.warned = true;
}

void take_notice_away() {
  PUTARRAY(time_limits.saved_row, 80, kNoticeRow * 80);
  time_limits.warned = false;
}

// What was typed stays in the file as it is (it was written through); the file is closed
// as incomplete and the program ends.
[[noreturn]] void time_is_up(std::uint64_t last_key_us) {
  const TimeLimitsState& t = time_limits;
  char why[64];
  if (t.idle_minutes != 0 && last_key_us + minutes_us(t.idle_minutes) == end_us(last_key_us)) {
    std::snprintf(why, sizeof why, "no key for %u minute%s", t.idle_minutes,
                  t.idle_minutes == 1 ? "" : "s");
  } else {
    std::snprintf(why, sizeof why, "the session's %u minute%s ran out", t.session_minutes,
                  t.session_minutes == 1 ? "" : "s");
  }
  run_record.timed_out = why;
  if (FPTR != nullptr) {
    CLOSE_APP_FILE();
    RECORD_OUTCOME(Outcome::timed_out);
  }
  con::exit(kTimedOutStatus);
}

}  // namespace

void reset_time_limits() {
  time_limits = TimeLimitsState{};
  con::set_key_wait_watch(nullptr);
}

bool set_idle_minutes(const char* value, std::string& error) {
  char* end = nullptr;
  const long minutes = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || minutes < 1 || minutes > static_cast<long>(kMostMinutes)) {
    error = "--idle takes the minutes without a key, 1 to 1440";
    return false;
  }
  time_limits.idle_minutes = static_cast<unsigned>(minutes);
  return true;
}

void set_session_minutes(unsigned minutes) {
  time_limits.session_minutes = minutes < 1 ? 1 : minutes;
}

void START_TIME_LIMITS() {
  if (time_limits.idle_minutes != 0 || time_limits.session_minutes != 0) {
    con::set_key_wait_watch(time_limits_watch);
  }
}

std::uint64_t time_limits_watch(std::uint64_t now_us, std::uint64_t last_key_us) {
  // A key since the notice: it goes, and the time starts again.
  if (time_limits.warned && last_key_us != time_limits.warned_after_key_us) take_notice_away();
  const std::uint64_t end = end_us(last_key_us);
  if (end == 0) return 0;
  if (now_us >= end) time_is_up(last_key_us);
  const std::uint64_t warn = end > kMinuteUs ? end - kMinuteUs : 0;
  if (now_us >= warn && !time_limits.warned) {
    show_notice(now_us, end);
    time_limits.warned_after_key_us = last_key_us;
  }
  return time_limits.warned ? end : warn;
}

}  // namespace app
