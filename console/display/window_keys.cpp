#include "console/display/window_keys.h"

#include <cstring>

#include "console/cp437.h"

namespace con {

namespace {

// Scan codes of the extended keys, plain and with Shift, Ctrl or Alt (0: as plain).
struct ExtendedKey {
  SDL_Keycode sym;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, 72, 0, 141, 152},     {SDLK_DOWN, 80, 0, 145, 160},
    {SDLK_LEFT, 75, 0, 115, 155},   {SDLK_RIGHT, 77, 0, 116, 157},
    {SDLK_HOME, 71, 0, 119, 151},   {SDLK_END, 79, 0, 117, 159},
    {SDLK_PAGEUP, 73, 0, 132, 153}, {SDLK_PAGEDOWN, 81, 0, 118, 161},
    {SDLK_INSERT, 82, 0, 146, 162}, {SDLK_DELETE, 83, 0, 147, 163},
    {SDLK_F1, 59, 84, 94, 104},     {SDLK_F2, 60, 85, 95, 105},
    {SDLK_F3, 61, 86, 96, 106},     {SDLK_F4, 62, 87, 97, 107},
    {SDLK_F5, 63, 88, 98, 108},     {SDLK_F6, 64, 89, 99, 109},
    {SDLK_F7, 65, 90, 100, 110},    {SDLK_F8, 66, 91, 101, 111},
    {SDLK_F9, 67, 92, 102, 112},    {SDLK_F10, 68, 93, 103, 113},
    {SDLK_F11, 133, 135, 137, 139}, {SDLK_F12, 134, 136, 138, 140},
};

// The keypad's second meaning when Num Lock is off.
struct KeypadKey {
  SDL_Keycode keypad, as;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_8, SDLK_UP},          {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},       {SDLK_KP_7, SDLK_HOME},     {SDLK_KP_1, SDLK_END},
    {SDLK_KP_9, SDLK_PAGEUP},      {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

// Scan codes of the letter keys a-z, for Alt-letters.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::size_t one(std::uint8_t code, std::uint8_t out[2]) {
  out[0] = code;
  return 1;
}
std::size_t extended(std::uint8_t scan, std::uint8_t out[2]) {
  out[0] = 0;
  out[1] = scan;
  return 2;
}

}  // namespace

std::size_t window_key_codes(SDL_Keycode sym, std::uint16_t mod, std::uint8_t out[2]) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  // AltGr types characters; only a plain Alt makes Alt-keys.
  const bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;

  if ((mod & KMOD_NUM) == 0) {
    for (const KeypadKey& k : kKeypadKeys) {
      if (k.keypad == sym) sym = k.as;
    }
  }
  for (const ExtendedKey& k : kExtendedKeys) {
    if (k.sym != sym) continue;
    std::uint8_t scan = k.plain;
    if (alt && k.alt != 0) {
      scan = k.alt;
    } else if (ctrl && k.ctrl != 0) {
      scan = k.ctrl;
    } else if (shift && k.shift != 0) {
      scan = k.shift;
    }
    return extended(scan, out);
  }

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return one(ctrl ? 10 : 13, out);
    case SDLK_ESCAPE:
      return one(27, out);
    case SDLK_BACKSPACE:
      return one(ctrl ? 127 : 8, out);
    case SDLK_TAB:
      return shift ? extended(15, out) : one(9, out);
    default:
      break;
  }

  if (sym >= SDLK_a && sym <= SDLK_z) {
    const int letter = sym - SDLK_a;
    if (alt) return extended(kLetterScan[letter], out);
    if (ctrl) return one(static_cast<std::uint8_t>(letter + 1), out);
    return 0;
  }
  if (alt && sym >= SDLK_0 && sym <= SDLK_9) {
    // Alt-1 ... Alt-9, Alt-0
    return extended(static_cast<std::uint8_t>(sym == SDLK_0 ? 129 : 120 + (sym - SDLK_1)), out);
  }
  if (ctrl && !alt) {
    switch (sym) {
      case SDLK_LEFTBRACKET:
        return one(27, out);
      case SDLK_BACKSLASH:
        return one(28, out);
      case SDLK_RIGHTBRACKET:
        return one(29, out);
      case SDLK_SPACE:
        return one(32, out);
      default:
        break;
    }
  }
  return 0;
}

std::size_t window_text_codes(const char* utf8, std::uint8_t* out, std::size_t max) {
  std::size_t n = 0;
  std::size_t left = std::strlen(utf8);
  while (left > 0 && n < max) {
    char32_t u = 0;
    std::size_t used = utf8_decode(utf8, left, u);
    if (used == 0) used = 1;  // skip a broken byte
    utf8 += used;
    left -= used;
    const int code = unicode_to_cp437(u);
    if (code > 0) out[n++] = static_cast<std::uint8_t>(code);
  }
  return n;
}

}  // namespace con
