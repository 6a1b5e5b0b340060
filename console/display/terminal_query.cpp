#include "console/display/terminal_query.h"

#include <cstring>

namespace con::term {

const char* terminal_query(bool truecolor, bool sync) {
  // 48;2 sets a background that DECRQSS (DCS $ q m ST) reads back; SGR 0 undoes it.
  if (truecolor && sync) return "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[?2026$p\x1b[c";
  if (truecolor) return "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[c";
  if (sync) return "\x1b[?2026$p\x1b[c";
  return "";
}

void QueryAnswers::take(std::uint8_t byte) {
  if (byte == 0x1b && !(len_ >= 2 && seq_[1] == 'P')) {
    len_ = 0;  // a new sequence (inside a DCS it may be the ESC of its ST)
  } else if (len_ == 0) {
    return;  // typed text
  }
  if (len_ == sizeof seq_) {
    len_ = 0;  // too long to be an answer
    return;
  }
  seq_[len_++] = static_cast<char>(byte);
  decide();
}

void QueryAnswers::decide() {
  if (len_ < 2) return;
  const char kind = seq_[1];
  if (kind == 'P') {  // DCS ... ESC backslash
    if (len_ < 4 || seq_[len_ - 2] != 0x1b || seq_[len_ - 1] != '\\') return;
    seq_[len_ - 2] = '\0';
    const char* rq = std::strstr(seq_ + 2, "1$r");
    if (rq != nullptr &&
        (std::strstr(rq, "1:2:3") != nullptr || std::strstr(rq, "1;2;3") != nullptr))
      truecolor_ = true;
    len_ = 0;
  } else if (kind == '[') {  // CSI ... final
    const auto last = static_cast<unsigned char>(seq_[len_ - 1]);
    if (len_ < 3 || last < 0x40 || last > 0x7e) return;
    if (seq_[2] == '?' && last == 'c') done_ = true;
    // CSI ? 2026 ; n $ y: set (1) or reset (2) means the terminal knows the mode.
    if (last == 'y' && len_ == 11 && std::memcmp(seq_ + 2, "?2026;", 6) == 0 &&
        (seq_[8] == '1' || seq_[8] == '2') && seq_[9] == '$')
      sync_ = true;
    len_ = 0;
  } else {
    len_ = 0;
  }
}

}  // namespace con::term
