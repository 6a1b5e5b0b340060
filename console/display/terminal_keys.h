// Keys from a terminal: the bytes it sends for each key, decoded into DOS key codes as getch
// returns them (one code, or 0 and a scan code).
//
// The decoder knows the common forms by their grammar: CSI sequences with xterm's modifier
// parameter (ESC [ 1 ; 5 H), the tilde keys (ESC [ 15 ~) with rxvt's ^ $ @ variants, SS3
// (ESC O P), the Linux console's ESC [ [ A-E, CSI u, Alt as an ESC prefix and UTF-8 text.
// Answers to queries and other control strings (DCS, OSC, APC, PM, SOS) are swallowed whole,
// up to a length and the timeout.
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

// How long a lone ESC (or an unfinished sequence) waits for the rest, unless ESCDELAY says
// otherwise.
constexpr std::uint64_t kEscTimeoutUs = 40000;

// The Esc timeout for an ESCDELAY value (milliseconds, as curses programs read it); the
// default for nullptr, an empty value or one that is not a number.
std::uint64_t esc_timeout_us(const char* escdelay);

// Bytes go in one at a time and every keystroke is decided as soon as its last byte is in, so
// the keys never depend on how the bytes were split into reads: only one unfinished sequence
// (or UTF-8 character) ever waits for more, and only it is subject to the timeout.
class KeyDecoder {
 public:
  // A key string the terminal sends; it wins over the built-in forms. Strings that do not
  // start with ESC, or are too long, are ignored: single bytes mean what they always mean.
  void add(const char* sequence, Keystroke key);

  // Takes one byte and decides the keystrokes it completes. False, with the byte not taken,
  // only while decided keystrokes fill the queue: take them out with next() first.
  bool push(std::uint8_t byte);
  // The next decided keystroke.
  bool next(Keystroke& out);
  // The Esc timeout passed with no byte after the unfinished sequence: it is decided now (a
  // lone ESC is Esc, anything else incomplete is dropped, a terminal string without its end
  // ends). False, deciding nothing, while decided keystrokes fill the queue.
  bool time_out();
  // An unfinished sequence (or terminal string) waits for more bytes or the timeout.
  bool pending() const { return len_ > 0 || skip_ != Skip::none; }
  // Text comes in a character set of one byte per character (the locale's, or code page
  // 437): codes[b - 0x80] is the code page 437 code a byte b of the upper half types, 0 for
  // none. Kept by reference; nullptr (the default) reads UTF-8.
  void set_upper_half(const std::uint8_t* codes) { upper_half_ = codes; }
  // Alt+digit may come in the 8-bit meta form as text: U+00B0-U+00B9 in UTF-8 (°±²³´µ¶·¸¹), or
  // those bytes in a set of one byte per character. On (the default) they are Alt+digit; off,
  // for a terminal whose Meta key never sets the eighth bit, they stay text. A lone meta byte
  // in UTF-8 is Alt+digit either way.
  void set_meta_digits(bool on) { meta_digits_ = on; }

  // The most bytes of a terminal string (OSC, DCS, APC, PM, SOS) that are taken out of the
  // keys: the bytes after them are keys again.
  static constexpr std::size_t kMaxString = 256;

 private:
  enum class Verdict { key, drop, wait };
  // Decides what the buffer starts with: a key or bytes to drop, with the bytes they take.
  Verdict decide(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_csi(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_ss3(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_utf8(bool timed_out, Keystroke& out, std::size_t& used) const;
  Verdict decide_string(bool timed_out, std::size_t& used) const;
  // Decides the buffer until only an unfinished sequence is left (all of it, timed out).
  void settle(bool timed_out);
  bool skip(std::uint8_t byte);

  static constexpr std::size_t kMaxSequence = 16;
  struct Entry {
    char bytes[kMaxSequence];
    std::uint8_t len;
    Keystroke key;
  };
  static constexpr std::size_t kMaxEntries = 64;
  Entry table_[kMaxEntries];
  std::size_t entries_ = 0;

  // The unfinished sequence. One that outgrows it is no key: it is dropped and its rest
  // skipped up to its end.
  std::uint8_t buf_[64];
  std::size_t len_ = 0;
  const std::uint8_t* upper_half_ = nullptr;
  bool meta_digits_ = true;
  enum class Skip : std::uint8_t { none, csi, string, string_esc };
  Skip skip_ = Skip::none;
  std::size_t skipped_ = 0;  // bytes of the terminal string being skipped, so far

  // Decided keystrokes. One byte decides at most one per byte of a terminal string's prefix
  // and one more, so push and time_out need that much room.
  static constexpr std::size_t kRoomPerByte = kMaxSequence + 1;
  Keystroke queue_[2 * kRoomPerByte];
  std::size_t queue_head_ = 0;
  std::size_t queue_len_ = 0;
};
// Adds the key strings of a terminal description (terminfo): the one named, or TERM's for
// nullptr. False when none could be loaded.
bool add_terminfo_keys(KeyDecoder& decoder, const char* term_name, int fd);

}  // namespace con::term
