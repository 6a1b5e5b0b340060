#include "console/display/terminal_charset_probe.h"

#include <cstring>

namespace con::term {

ProbeAnswer take_probe_answer(std::uint8_t* buf, std::size_t& len) {
  for (std::size_t i = 0; i + 1 < len; ++i) {
    if (buf[i] != 0x1b || buf[i + 1] != '[') continue;
    std::size_t k = i + 2;
    long numbers[2] = {0, 0};
    int n = 0;
    bool digits = false;
    for (; k < len && n < 2; ++k) {
      const std::uint8_t c = buf[k];
      if (c >= '0' && c <= '9') {
        if (numbers[n] < 10000) numbers[n] = numbers[n] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && n == 0 && digits) {
        n = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (n != 1 || !digits || k >= len || buf[k] != 'R') continue;
    std::memmove(buf + i, buf + k + 1, len - (k + 1));
    len -= k + 1 - i;
    if (numbers[1] == 2) return ProbeAnswer::utf8;
    if (numbers[1] == 3) return ProbeAnswer::byte_a_cell;
    return ProbeAnswer::other;
  }
  return ProbeAnswer::none;
}

bool is_board_terminal(const char* term_name, bool size_reported) {
  if (term_name == nullptr) return false;
  if (std::strcmp(term_name, "syncterm") == 0 || std::strcmp(term_name, "ansi-bbs") == 0) {
    return true;
  }
  return std::strcmp(term_name, "ansi") == 0 && !size_reported;
}

}  // namespace con::term
