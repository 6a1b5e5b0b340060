#include "console/display/terminal_reports.h"

#include <cstring>

namespace con::term {

namespace {

constexpr std::uint8_t kEsc = 0x1b;

bool is_param(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3f;  // parameters and intermediates
}

bool params_are(const std::uint8_t* p, std::size_t n, const char* want) {
  return std::strlen(want) == n && std::memcmp(p, want, n) == 0;
}

// The wheel's rows in a mouse report's button number: 64 up, 65 down; other buttons and the
// horizontal wheel move nothing.
int wheel_rows(unsigned button) {
  if ((button & 64) == 0 || (button & 2) != 0) return 0;
  return (button & 1) != 0 ? 1 : -1;
}

}  // namespace

std::size_t ReportFilter::take(const std::uint8_t* in, std::size_t n, bool shift_arrows,
                               std::uint8_t* keys, DisplayEvents& events) {
  std::uint8_t buf[kMaxHeld + kMaxRead];
  if (n > kMaxRead) n = kMaxRead;
  std::memcpy(buf, held_, held_len_);
  std::memcpy(buf + held_len_, in, n);
  const std::size_t len = held_len_ + n;
  held_len_ = 0;

  std::size_t out = 0;
  std::size_t i = 0;
  while (i < len) {
    if (buf[i] != kEsc || i + 1 >= len || buf[i + 1] != '[') {
      keys[out++] = buf[i++];  // a lone ESC at the end is the Esc key's to decide
      continue;
    }
    std::size_t j = i + 2;
    const bool x10_mouse = j < len && buf[j] == 'M';  // ESC [ M button column row
    if (!x10_mouse) {
      while (j < len && is_param(buf[j])) ++j;
    }
    const std::size_t end = x10_mouse ? j + 4 : j + 1;
    if (end > len) {
      // Cut off: held back for the next bytes, unless it is too long to be one of ours.
      if (len - i <= kMaxHeld) {
        std::memcpy(held_, buf + i, len - i);
        held_len_ = len - i;
      } else {
        std::memcpy(keys + out, buf + i, len - i);
        out += len - i;
      }
      break;
    }
    const std::uint8_t* params = buf + i + 2;
    const std::size_t params_len = j - i - 2;
    const std::uint8_t final = buf[j];
    if (x10_mouse) {
      events.scroll += wheel_rows(static_cast<unsigned>(buf[j + 1] - 32));
    } else if (final == 'n' && params_are(params, params_len, "0")) {
      ++events.answers;
    } else if ((final == 'M' || final == 'm') && params_len > 0 && params[0] == '<') {
      unsigned button = 0;  // SGR mouse report: ESC [ < button ; column ; row M (m: release)
      for (std::size_t k = 1; k < params_len && params[k] >= '0' && params[k] <= '9'; ++k)
        button = button * 10 + static_cast<unsigned>(params[k] - '0');
      if (final == 'M') events.scroll += wheel_rows(button);
    } else if (shift_arrows && (final == 'A' || final == 'B') &&
               params_are(params, params_len, "1;2")) {
      events.scroll += final == 'A' ? -1 : 1;
    } else if (shift_arrows && (final == 'a' || final == 'b') && params_len == 0) {
      events.scroll += final == 'a' ? -1 : 1;  // rxvt's Shift+Up and Shift+Down
    } else {
      std::memcpy(keys + out, buf + i, end - i);
      out += end - i;
    }
    i = end;
  }
  return out;
}

std::size_t ReportFilter::release(std::uint8_t* keys) {
  const std::size_t n = held_len_;
  std::memcpy(keys, held_, n);
  held_len_ = 0;
  return n;
}

}  // namespace con::term
