#include "console/display/window_keys.h"

#include <cstring>

#include "console/cp437.h"
#include "console/dos_keys.h"

namespace con {

namespace {

// The window's keys that are extended keys on the DOS keyboard.
struct ExtendedKey {
  SDL_Keycode sym;
  DosKey key;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, DosKey::up},          {SDLK_DOWN, DosKey::down},
    {SDLK_LEFT, DosKey::left},      {SDLK_RIGHT, DosKey::right},
    {SDLK_HOME, DosKey::home},      {SDLK_END, DosKey::end},
    {SDLK_PAGEUP, DosKey::page_up}, {SDLK_PAGEDOWN, DosKey::page_down},
    {SDLK_INSERT, DosKey::insert},  {SDLK_DELETE, DosKey::del},
    {SDLK_F1, DosKey::f1},          {SDLK_F2, DosKey::f2},
    {SDLK_F3, DosKey::f3},          {SDLK_F4, DosKey::f4},
    {SDLK_F5, DosKey::f5},          {SDLK_F6, DosKey::f6},
    {SDLK_F7, DosKey::f7},          {SDLK_F8, DosKey::f8},
    {SDLK_F9, DosKey::f9},          {SDLK_F10, DosKey::f10},
    {SDLK_F11, DosKey::f11},        {SDLK_F12, DosKey::f12},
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
    if (k.sym == sym) return extended(dos_scan(k.key, shift, ctrl, alt), out);
  }

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return one(ctrl ? 10 : kEnterCode, out);
    case SDLK_ESCAPE:
      return one(kEscCode, out);
    case SDLK_BACKSPACE:
      return one(ctrl ? 127 : kBackspaceCode, out);
    case SDLK_TAB:
      return shift ? extended(kShiftTabScan, out) : one(kTabCode, out);
    default:
      break;
  }

  if (sym >= SDLK_a && sym <= SDLK_z) {
    const int letter = sym - SDLK_a;
    if (alt) return extended(kAltLetterScans[letter], out);
    if (ctrl) return one(static_cast<std::uint8_t>(letter + 1), out);
    return 0;
  }
  if (alt && sym >= SDLK_0 && sym <= SDLK_9)
    return extended(plain_scan(alt_digit_key(static_cast<char>(sym))), out);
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
