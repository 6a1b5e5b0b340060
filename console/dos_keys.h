// The DOS keyboard's codes, as getch returns them: the one table that key scripts, the
// terminal's key decoder and the window's keys all read.
//
// A plain key is one code; an extended key is 0 followed by its scan code, which depends on
// the Shift, Ctrl and Alt keys held with it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con {

// Plain keys.
constexpr std::uint8_t kBackspaceCode = 8, kTabCode = 9, kEnterCode = 13, kEscCode = 27,
                       kSpaceCode = 32;
// Ctrl with a letter gives the letter's place in the alphabet.
constexpr std::uint8_t kCtrlCCode = 3, kCtrlZCode = 26;

// Extended keys with no key of their own in the table below.
constexpr std::uint8_t kShiftTabScan = 15, kCtrlAtScan = 3;

// The grey keys and the function keys, in this order.
enum class DosKey : std::uint8_t {
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

struct DosKeyScans {
  const char* name;                      // as key scripts write it
  std::uint8_t plain, shift, ctrl, alt;  // scan codes; 0: the key has none with that modifier
};

inline constexpr DosKeyScans kDosKeys[] = {
    {"Up", 72, 0, 141, 152},     {"Down", 80, 0, 145, 160}, {"Left", 75, 0, 115, 155},
    {"Right", 77, 0, 116, 157},  {"Home", 71, 0, 119, 151}, {"End", 79, 0, 117, 159},
    {"PgUp", 73, 0, 132, 153},   {"PgDn", 81, 0, 118, 161}, {"Ins", 82, 0, 146, 162},
    {"Del", 83, 0, 147, 163},    {"F1", 59, 84, 94, 104},   {"F2", 60, 85, 95, 105},
    {"F3", 61, 86, 96, 106},     {"F4", 62, 87, 97, 107},   {"F5", 63, 88, 98, 108},
    {"F6", 64, 89, 99, 109},     {"F7", 65, 90, 100, 110},  {"F8", 66, 91, 101, 111},
    {"F9", 67, 92, 102, 112},    {"F10", 68, 93, 103, 113}, {"F11", 133, 135, 137, 139},
    {"F12", 134, 136, 138, 140},
};

constexpr const DosKeyScans& dos_key(DosKey k) {
  return kDosKeys[static_cast<std::size_t>(k)];
}

// The scan code of a key alone, and with Ctrl held.
constexpr std::uint8_t plain_scan(DosKey k) {
  return dos_key(k).plain;
}
constexpr std::uint8_t ctrl_scan(DosKey k) {
  return dos_key(k).ctrl;
}

// Function key n, 1-12.
constexpr DosKey function_key(int n) {
  return static_cast<DosKey>(static_cast<int>(DosKey::f1) + n - 1);
}

// The scan code of a key with modifiers held: Alt before Ctrl before Shift, and the plain code
// where the key has none with the modifier.
constexpr std::uint8_t dos_scan(DosKey k, bool shift, bool ctrl, bool alt) {
  const DosKeyScans& s = dos_key(k);
  if (alt && s.alt != 0) return s.alt;
  if (ctrl && s.ctrl != 0) return s.ctrl;
  if (shift && s.shift != 0) return s.shift;
  return s.plain;
}

// Scan codes of the letter keys a-z, which Alt with a letter gives.
inline constexpr std::uint8_t kAltLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                     36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                     31, 20, 22, 47, 17, 45, 21, 44};
// Alt with a digit, on every display: Alt+1 ... Alt+9 and Alt+0 are F1 ... F10, since desktops
// and terminals often keep the function keys for themselves.
constexpr DosKey alt_digit_key(char digit) {
  return function_key(digit == '0' ? 10 : digit - '0');
}

}  // namespace con
