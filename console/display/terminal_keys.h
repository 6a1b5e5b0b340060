// Keys from a terminal: the bytes it sends for each key, decoded into DOS key codes as getch
// returns them (one code, or 0 and a scan code).
//
// The decoder knows the common forms by their grammar: CSI sequences with xterm's modifier
// parameter (ESC [ 1 ; 5 H), the tilde keys (ESC [ 15 ~) with rxvt's ^ $ @ variants, SS3
// (ESC O P), the Linux console's ESC [ [ A-E, CSI u, Alt as an ESC prefix and UTF-8 text.
// Answers to queries and other control strings (DCS, OSC, APC) are swallowed whole.
// Strings a terminal description adds (terminfo) take precedence. An ESC that no further byte
// follows within the timeout is the Esc key.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con::term {

struct Keystroke {
  std::uint8_t codes[2] = {0, 0};
  std::uint8_t count = 0;  // 1 plain, 2 extended
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

constexpr Keystroke plain_key(std::uint8_t code) {
  return {{code, 0}, 1};
}
constexpr Keystroke extended_key(std::uint8_t scan) {
  return {{0, scan}, 2};
}

// How long a lone ESC (or an unfinished sequence) waits for the rest.
constexpr std::uint64_t kEscTimeoutUs = 40000;

class KeyDecoder {
 public:
  // A key string the terminal sends; it wins over the built-in forms. Strings that do not
  // start with ESC, or are too long, are ignored: single bytes mean what they always mean.
  void add(const char* sequence, Keystroke key);

  // Takes one byte from the terminal; false when the buffer is full (take keys out first).
  bool push(std::uint8_t byte);
  // The next keystroke, if the bytes so far decide one. With timed_out, an unfinished
  // sequence is decided now: a lone ESC is Esc, anything else incomplete is dropped.
  bool next(Keystroke& out, bool timed_out);
  // Bytes wait for more to decide what they are.
  bool pending() const { return len_ > 0; }

 private:
  enum class Verdict { key, drop, wait };
  Verdict decide(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_csi(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_ss3(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_utf8(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_string(bool timed_out, std::size_t& used) const;

  struct Entry {
    char bytes[16];
    std::uint8_t len;
    Keystroke key;
  };
  static constexpr std::size_t kMaxEntries = 64;
  Entry table_[kMaxEntries];
  std::size_t entries_ = 0;

  std::uint8_t buf_[64];
  std::size_t len_ = 0;
  // The rest of a sequence too long for the buffer is skipped up to its end.
  enum class Skip : std::uint8_t { none, csi, string, string_esc };
  Skip skip_ = Skip::none;
};

// Adds the key strings of a terminal description (terminfo): the one named, or TERM's for
// nullptr. False when none could be loaded.
bool add_terminfo_keys(KeyDecoder& decoder, const char* term_name, int fd);

}  // namespace con::term
