// Keys pressed in the window as the DOS keyboard codes getch returns: a plain key as one
// code, an extended key as 0 and its scan code. Printable characters arrive as SDL text
// input and are turned into code page 437; everything else comes from the key itself.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace con {

// The codes of a key press with these modifiers, written to out; returns how many (1 or 2),
// or 0 when the key has no code of its own (printable keys come as text input).
std::size_t window_key_codes(SDL_Keycode sym, std::uint16_t mod, std::uint8_t out[2]);

// Code page 437 codes of UTF-8 text typed into the window, at most max of them; characters
// without a code are dropped. Returns how many were written.
std::size_t window_text_codes(const char* utf8, std::uint8_t* out, std::size_t max);

}  // namespace con
