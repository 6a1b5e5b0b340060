// The BIOS video service (interrupt 10h) of the emulated PC: a register block decoded into
// typed calls.
#pragma once
#include <cstdint>

namespace con {

struct WordRegs {
  std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct ByteRegs {
  std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
  WordRegs x;
  ByteRegs h;
};

// Loads the registers from in, runs the interrupt, stores them into out. Only 10h is served.
int int86(int interrupt, const REGS* in, REGS* out);

// AH=00h: mode 3 (or any text mode number): 80x25, every cell a space in 07h, cursor home and
// visible, page 0, default DAC colours.
void INT10_SetVideoMode(std::uint8_t mode);
// AX=1003h: BL=1 attribute bit 7 blinks, BL=0 it selects the bright backgrounds.
void INT10_SetBlink(bool on);
// AH=02h
void INT10_SetCursorPos(std::uint8_t row, std::uint8_t column, std::uint8_t page);
// AH=08h: character (low byte) and attribute (high byte) under the cursor.
std::uint16_t INT10_ReadCharAttr(std::uint8_t page);

}  // namespace con
