// The window's keys and text input as DOS key codes.
#include <gtest/gtest.h>

#if TVK_HAVE_WINDOW

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "console/display/window_keys.h"

namespace {

TEST(WindowKeys, KeysBecomeDosCodes) {
  struct Case {
    SDL_Keycode sym;
    std::uint16_t mod;
    std::vector<int> codes;
  };
  const std::uint16_t num = KMOD_NUM;
  const Case cases[] = {
      {SDLK_RETURN, num, {13}},
      {SDLK_KP_ENTER, num, {13}},
      {SDLK_ESCAPE, num, {27}},
      {SDLK_BACKSPACE, num, {8}},
      {SDLK_TAB, num, {9}},
      {SDLK_TAB, num | KMOD_LSHIFT, {0, 15}},
      {SDLK_F1, num, {0, 59}},
      {SDLK_F6, num, {0, 64}},
      {SDLK_F10, num, {0, 68}},
      {SDLK_F1, num | KMOD_LSHIFT, {0, 84}},
      {SDLK_UP, num, {0, 72}},
      {SDLK_DOWN, num, {0, 80}},
      {SDLK_LEFT, num, {0, 75}},
      {SDLK_RIGHT, num, {0, 77}},
      {SDLK_HOME, num, {0, 71}},
      {SDLK_END, num, {0, 79}},
      {SDLK_PAGEUP, num, {0, 73}},
      {SDLK_PAGEDOWN, num, {0, 81}},
      {SDLK_INSERT, num, {0, 82}},
      {SDLK_DELETE, num, {0, 83}},
      {SDLK_HOME, num | KMOD_LCTRL, {0, 119}},
      {SDLK_END, num | KMOD_RCTRL, {0, 117}},
      {SDLK_a, num | KMOD_LCTRL, {1}},
      {SDLK_c, num | KMOD_LCTRL, {3}},
      {SDLK_z, num | KMOD_RCTRL, {26}},
      {SDLK_x, num | KMOD_LALT, {0, 45}},
      // Alt with a digit is a function key, as on the terminal.
      {SDLK_1, num | KMOD_LALT, {0, 59}},
      {SDLK_0, num | KMOD_RALT, {0, 68}},
      {SDLK_KP_8, 0, {0, 72}},
      {SDLK_KP_PERIOD, 0, {0, 83}},
      // Printable keys, and the keypad with Num Lock on, come as text input.
      {SDLK_a, num, {}},
      {SDLK_a, num | KMOD_LSHIFT, {}},
      {SDLK_SPACE, num, {}},
      {SDLK_KP_8, num, {}},
      // AltGr types characters, not Alt-keys.
      {SDLK_q, num | KMOD_RALT | KMOD_MODE, {}},
  };
  for (const Case& c : cases) {
    std::uint8_t out[2] = {0xee, 0xee};
    const std::size_t n = con::window_key_codes(c.sym, c.mod, out);
    EXPECT_EQ(std::vector<int>(out, out + n), c.codes) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
  }
}

TEST(WindowKeys, TextBecomesCodePage437) {
  std::uint8_t out[32];
  // e acute, pound, the shade block and the euro (which code page 437 lacks).
  const std::size_t n =
      con::window_text_codes("a \xc3\xa9\xc2\xa3\xe2\x96\x91\xe2\x82\xac~", out, sizeof out);
  EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{'a', ' ', 0x82, 0x9c, 0xb0, '~'}));
  EXPECT_EQ(con::window_text_codes("abc", out, 2), 2u);
}

}  // namespace

#endif
