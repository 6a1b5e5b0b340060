#include "console/display/terminal_keys.h"

#include <cstring>
#include <iterator>

#include "console/cp437.h"
#include "console/dos_keys.h"

namespace con::term {

namespace {

constexpr std::uint8_t kEsc = kEscCode;

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

Keystroke key(DosKey k, int mods) {
  return extended_key(dos_scan(k, mods & kShift, mods & kCtrl, mods & kAlt));
}

// Function key 1-12 with modifiers.
Keystroke function_key(int n, int mods) {
  return key(con::function_key(n), mods);
}

// Alt with a typed character: the letters' Alt scan codes, the digits' function keys.
bool alt_key(std::uint8_t c, Keystroke& out) {
  if (c >= '0' && c <= '9') {
    out = key(alt_digit_key(static_cast<char>(c)), 0);
    return true;
  }
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  if (c < 'a' || c > 'z') return false;
  out = extended_key(kAltLetterScans[c - 'a']);
  return true;
}

// Alt+digit in the 8-bit meta form: the digit with bit 7 set (0xb0-0xb9), sent as that byte or,
// in UTF-8, as the character U+00B0-U+00B9 it makes.
bool meta_digit(char32_t c, Keystroke& out) {
  return c >= 0xb0 && c <= 0xb9 && alt_key(static_cast<std::uint8_t>(c - 0x80), out);
}

// A byte that cannot end a sequence: the sequence before it was cut short, and the byte is a
// key of its own.
bool cut_short(std::uint8_t b) {
  return b < 0x20 || b >= 0x7f;
}

// One byte below 0x80 typed on its own.
Keystroke ascii_key(std::uint8_t c) {
  if (c == 0) return extended_key(kCtrlAtScan);     // Ctrl-@ / Ctrl-Space
  if (c == 0x7f) return plain_key(kBackspaceCode);  // Backspace sending DEL
  return plain_key(c);
}

// A key given by its character (CSI u and xterm's modifyOtherKeys).
bool codepoint_key(unsigned cp, int mods, Keystroke& out) {
  if (cp < 0x80) {
    auto c = static_cast<std::uint8_t>(cp);
    if (mods & kCtrl) {
      if (c >= 'a' && c <= 'z')
        c = static_cast<std::uint8_t>(c - 'a' + 1);
      else if (c >= '@' && c <= '_')
        c = static_cast<std::uint8_t>(c - '@');
    }
    if ((mods & kAlt) && c >= 0x20 && c < 0x7f) return alt_key(c, out);
    out = ascii_key(c);
    return true;
  }
  const int code = unicode_to_cp437(static_cast<char32_t>(cp));
  if (code < 0x80) return false;  // a control code never comes in as text
  out = plain_key(static_cast<std::uint8_t>(code));
  return true;
}

// A tilde key (ESC [ n ~) by its number.
bool tilde_key(unsigned n, int mods, Keystroke& out) {
  switch (n) {
    case 1:
    case 7:
      out = key(DosKey::home, mods);
      return true;
    case 2:
      out = key(DosKey::insert, mods);
      return true;
    case 3:
      out = key(DosKey::del, mods);
      return true;
    case 4:
    case 8:
      out = key(DosKey::end, mods);
      return true;
    case 5:
      out = key(DosKey::page_up, mods);
      return true;
    case 6:
      out = key(DosKey::page_down, mods);
      return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      out = function_key(static_cast<int>(n) - 10, mods);
      return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      out = function_key(static_cast<int>(n) - 11, mods);
      return true;
    case 23:
    case 24:
      out = function_key(static_cast<int>(n) - 12, mods);
      return true;
    default:
      return false;
  }
}

// A key named by a final letter (CSI or SS3 forms).
bool letter_key(std::uint8_t f, int mods, Keystroke& out) {
  switch (f) {
    case 'A':
      out = key(DosKey::up, mods);
      return true;
    case 'B':
      out = key(DosKey::down, mods);
      return true;
    case 'C':
      out = key(DosKey::right, mods);
      return true;
    case 'D':
      out = key(DosKey::left, mods);
      return true;
    case 'H':
      out = key(DosKey::home, mods);
      return true;
    case 'F':
      out = key(DosKey::end, mods);
      return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      out = function_key(f - 'P' + 1, mods);
      return true;
    default:
      return false;
  }
}

}  // namespace

void KeyDecoder::add(const char* sequence, Keystroke key) {
  const std::size_t len = std::strlen(sequence);
  if (len < 2 || len > sizeof table_[0].bytes || static_cast<std::uint8_t>(sequence[0]) != kEsc)
    return;
  for (std::size_t i = 0; i < entries_; ++i) {
    if (table_[i].len == len && std::memcmp(table_[i].bytes, sequence, len) == 0) {
      table_[i].key = key;
      return;
    }
  }
  if (entries_ == kMaxEntries) return;
  Entry& e = table_[entries_++];
  std::memcpy(e.bytes, sequence, len);
  e.len = static_cast<std::uint8_t>(len);
  e.key = key;
}

std::uint64_t esc_timeout_us(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kEscTimeoutUs;
  std::uint64_t ms = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || p - escdelay >= 9) return kEscTimeoutUs;
    ms = ms * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  return ms * 1000;
}

bool KeyDecoder::skip(std::uint8_t byte) {
  switch (skip_) {
    case Skip::none:
      return false;
    case Skip::csi:
      if (byte >= 0x20 && byte <= 0x3f) return true;
      skip_ = Skip::none;
      return byte >= 0x40 && byte <= 0x7e;  // its final byte; any other is a key of its own
    case Skip::string:
    case Skip::string_esc:
      break;
  }
  // Longer than any answer a terminal gives: a string cut off (a pasted link, say), and what
  // follows is keys again.
  if (++skipped_ > kMaxString) {
    skip_ = Skip::none;
    return false;
  }
  if (skip_ == Skip::string) {
    if (byte == 0x07) skip_ = Skip::none;  // BEL ends it
    if (byte == kEsc) skip_ = Skip::string_esc;
    return true;
  }
  skip_ = Skip::none;
  if (byte == '\\') return true;  // ST ends it
  // An ESC that is not ST's starts a sequence of its own, as it does within the buffer.
  buf_[len_++] = kEsc;
  return false;
}

bool KeyDecoder::push(std::uint8_t byte) {
  if (queue_len_ + kRoomPerByte > std::size(queue_)) return false;
  if (skip(byte)) return true;
  buf_[len_++] = byte;
  settle(false);
  return true;
}

bool KeyDecoder::time_out() {
  if (queue_len_ + kRoomPerByte > std::size(queue_)) return false;
  skip_ = Skip::none;  // a string or sequence being skipped ends with the pause
  settle(true);
  return true;
}

bool KeyDecoder::next(Keystroke& out) {
  if (queue_len_ == 0) return false;
  out = queue_[queue_head_];
  queue_head_ = (queue_head_ + 1) % std::size(queue_);
  --queue_len_;
  return true;
}

void KeyDecoder::settle(bool timed_out) {
  while (len_ > 0) {
    Keystroke key;
    std::size_t used = 0;
    const Verdict v = decide(timed_out, key, used);
    if (v == Verdict::wait) {
      if (len_ < sizeof buf_) return;
      // Longer than any key: what is left of it is skipped up to its end.
      skip_ = buf_[1] == '[' || buf_[1] == 'O' ? Skip::csi
              : buf_[len_ - 1] == kEsc         ? Skip::string_esc
                                               : Skip::string;
      skipped_ = len_;
      len_ = 0;
      return;
    }
    if (v == Verdict::key) queue_[(queue_head_ + queue_len_++) % std::size(queue_)] = key;
    std::memmove(buf_, buf_ + used, len_ - used);
    len_ -= used;
  }
}

KeyDecoder::Verdict KeyDecoder::decide(bool timed_out, Keystroke& out, std::size_t& used) const {
  const std::uint8_t b0 = buf_[0];
  if (b0 >= 0x80 && upper_half_ != nullptr) {
    used = 1;
    if (meta_digits_ && meta_digit(b0, out)) return Verdict::key;
    if (upper_half_[b0 - 0x80] == 0) return Verdict::drop;
    out = plain_key(upper_half_[b0 - 0x80]);
    return Verdict::key;
  }
  if (b0 >= 0x80) return decide_utf8(timed_out, out, used);
  if (b0 != kEsc) {
    out = ascii_key(b0);
    used = 1;
    return Verdict::key;
  }

  // The terminal's own strings first: the longest one the buffer starts with.
  std::size_t best = 0;
  bool could_grow = false;
  for (std::size_t i = 0; i < entries_; ++i) {
    const Entry& e = table_[i];
    if (e.len <= len_) {
      if (e.len > best && std::memcmp(e.bytes, buf_, e.len) == 0) {
        best = e.len;
        out = e.key;
      }
    } else if (std::memcmp(e.bytes, buf_, len_) == 0) {
      could_grow = true;
    }
  }
  if (best > 0) {
    used = best;
    return Verdict::key;
  }
  if (could_grow && !timed_out) return Verdict::wait;

  if (len_ == 1) {
    if (!timed_out) return Verdict::wait;
    out = plain_key(kEsc);
    used = 1;
    return Verdict::key;
  }
  const std::uint8_t b1 = buf_[1];
  if (b1 == '[') return decide_csi(timed_out, out, used);
  // DCS, SOS, OSC, PM, APC: strings a terminal sends in answer to queries, never keys
  // (Alt+Shift+P and the like give way to them).
  if ((b1 == 'P' || b1 == 'X' || b1 == ']' || b1 == '^' || b1 == '_') && (len_ > 2 || !timed_out))
    return decide_string(timed_out, used);
  if (b1 == 'O' && (len_ > 2 || !timed_out)) return decide_ss3(timed_out, out, used);
  if (b1 >= 0x20 && b1 < 0x7f) {
    used = 2;
    return alt_key(b1, out) ? Verdict::key : Verdict::drop;
  }
  if (b1 == kTabCode) {  // the Linux console's Shift-Tab
    out = extended_key(kShiftTabScan);
    used = 2;
    return Verdict::key;
  }
  // ESC before another ESC, a control byte or a non-ASCII character: Esc on its own; the
  // byte after it is a key of its own.
  out = plain_key(kEsc);
  used = 1;
  return Verdict::key;
}

KeyDecoder::Verdict KeyDecoder::decide_csi(bool timed_out, Keystroke& out,
                                           std::size_t& used) const {
  if (len_ == 2) {
    used = 2;
    return timed_out ? Verdict::drop : Verdict::wait;
  }
  if (buf_[2] == '[') {  // Linux console F1-F5: ESC [ [ A ... ESC [ [ E
    if (len_ == 3) {
      used = 3;
      return timed_out ? Verdict::drop : Verdict::wait;
    }
    const std::uint8_t f = buf_[3];
    used = cut_short(f) ? 3 : 4;
    if (f < 'A' || f > 'E') return Verdict::drop;
    out = function_key(f - 'A' + 1, 0);
    return Verdict::key;
  }

  unsigned params[4] = {0, 0, 0, 0};
  std::size_t count = 0;
  bool private_marker = false;
  std::size_t i = 2;
  for (; i < len_; ++i) {
    const std::uint8_t c = buf_[i];
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count <= 4 && params[count - 1] < 100000)
        params[count - 1] = params[count - 1] * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      count = (count == 0 ? 1 : count) + 1;
    } else if (c >= '<' && c <= '?') {
      private_marker = true;
    } else if ((c == '$' && !private_marker) || (c >= 0x40 && c <= 0x7e)) {
      break;  // the final byte ($ ends rxvt's shifted keys; after ? it starts a report's $ y)
    } else if (c >= 0x20 && c <= 0x2f) {
      // intermediate bytes: carried, never part of a key we know
      private_marker = true;
    } else {
      // A byte that cannot be inside a sequence: what came before was cut short.
      used = i;
      return Verdict::drop;
    }
  }
  if (i == len_) {
    used = len_;
    return timed_out ? Verdict::drop : Verdict::wait;
  }
  used = i + 1;
  if (private_marker) return Verdict::drop;

  const std::uint8_t f = buf_[i];
  const unsigned p0 = count >= 1 ? params[0] : 0;
  const int mods = count >= 2 && params[1] >= 1 ? static_cast<int>(params[1] - 1) : 0;
  bool known = false;
  switch (f) {
    case '~':
      if (p0 == 27 && count >= 3) {  // modifyOtherKeys: ESC [ 27 ; mods ; char ~
        known = codepoint_key(params[2], mods, out);
      } else {
        known = tilde_key(p0, mods, out);
      }
      break;
    case '^':
      known = tilde_key(p0, kCtrl, out);
      break;  // rxvt Ctrl
    case '@':
      known = tilde_key(p0, kCtrl | kShift, out);
      break;  // rxvt Ctrl+Shift
    case '$':
      known = tilde_key(p0, kShift, out);
      break;  // rxvt Shift
    case 'Z':
      out = extended_key(kShiftTabScan);
      known = true;
      break;  // Shift-Tab
    case 'u':
      known = codepoint_key(p0, mods, out);
      break;  // CSI u
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt Shift+arrows
      known = letter_key(static_cast<std::uint8_t>(f - 'a' + 'A'), kShift, out);
      break;
    default:
      known = letter_key(f, mods, out);
      break;
  }
  return known ? Verdict::key : Verdict::drop;
}

KeyDecoder::Verdict KeyDecoder::decide_ss3(bool timed_out, Keystroke& out,
                                           std::size_t& used) const {
  if (len_ == 2) {
    used = 2;
    return Verdict::wait;
  }
  // Some terminals put a modifier digit between O and the letter (ESC O 5 P).
  std::size_t i = 2;
  int mods = 0;
  while (i < len_ && buf_[i] >= '0' && buf_[i] <= '9') {
    mods = buf_[i] - '1';
    ++i;
  }
  if (i == len_) {
    used = len_;
    return timed_out ? Verdict::drop : Verdict::wait;
  }
  const std::uint8_t f = buf_[i];
  if (cut_short(f)) {
    used = i;
    return Verdict::drop;
  }
  used = i + 1;
  if (mods < 0) mods = 0;
  if (f >= 'a' && f <= 'd') {  // rxvt Ctrl+arrows
    return letter_key(static_cast<std::uint8_t>(f - 'a' + 'A'), kCtrl, out) ? Verdict::key
                                                                            : Verdict::drop;
  }
  if (f == 'M') {  // keypad Enter
    out = plain_key(kEnterCode);
    return Verdict::key;
  }
  if (f >= 'j' && f <= 'y') {  // keypad in application mode: * + , - . / 0-9
    out = plain_key(static_cast<std::uint8_t>(f - 'j' + '*'));
    return Verdict::key;
  }
  return letter_key(f, mods, out) ? Verdict::key : Verdict::drop;
}

KeyDecoder::Verdict KeyDecoder::decide_string(bool timed_out, std::size_t& used) const {
  for (std::size_t i = 2; i < len_; ++i) {
    if (buf_[i] == 0x07) {  // BEL ends it
      used = i + 1;
      return Verdict::drop;
    }
    if (buf_[i] == kEsc && i + 1 < len_) {  // ST (ESC \\) ends it
      used = buf_[i + 1] == '\\' ? i + 2 : i;
      return Verdict::drop;
    }
  }
  used = len_;
  return timed_out ? Verdict::drop : Verdict::wait;
}

KeyDecoder::Verdict KeyDecoder::decide_utf8(bool timed_out, Keystroke& out,
                                            std::size_t& used) const {
  const std::uint8_t b0 = buf_[0];
  const std::size_t need = b0 >= 0xf0 && b0 < 0xf8 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc2 ? 2 : 0;
  if (need == 0 || b0 >= 0xf8) {
    used = 1;
    // A meta byte alone is no UTF-8 and nothing else: always Alt+digit.
    return meta_digit(b0, out) ? Verdict::key : Verdict::drop;
  }
  for (std::size_t i = 1; i < need && i < len_; ++i) {
    if ((buf_[i] & 0xc0) != 0x80) {
      used = i;
      return Verdict::drop;
    }
  }
  if (len_ < need) {
    used = len_;
    return timed_out ? Verdict::drop : Verdict::wait;
  }
  used = need;
  char32_t u = 0;
  if (utf8_decode(reinterpret_cast<const char*>(buf_), need, u) != need) return Verdict::drop;
  if (meta_digits_ && meta_digit(u, out)) return Verdict::key;
  const int code = unicode_to_cp437(u);
  // Only characters of the upper half: a control code never comes in as text.
  if (code < 0x80) return Verdict::drop;
  out = plain_key(static_cast<std::uint8_t>(code));
  return Verdict::key;
}

}  // namespace con::term
