/*
 * Serves the PC's video interrupt by choosing an action from AH and changing the global machine's
 * video memory, colours and attribute state directly. The typed functions do the work and can be
 * called without the register block. Reading a character uses the cursor left by an earlier call,
 * so the position has to be set first.
 */
#include "console/bios_video.h"

#include "console/machine.h"

namespace con {

int int86(int interrupt, const REGS* in, REGS* out) {
  // Working on a copy lets in and out be the same block, and registers that no case changes come
  // back as they went in.
  REGS r = *in;
  if (interrupt == 0x10) {
    switch (r.h.ah) {
      case 0x00:
        INT10_SetVideoMode(r.h.al);
        break;
      case 0x02:
        INT10_SetCursorPos(r.h.dh, r.h.dl, r.h.bh);
        break;
      case 0x08:
        r.x.ax = INT10_ReadCharAttr(r.h.bh);
        break;
      case 0x10:  // AL=03h: BL 0 bright backgrounds, 1 blink
        if (r.h.al == 0x03) INT10_SetBlink(r.h.bl != 0);
        break;
      case 0x0f:  // get mode: AL mode, AH columns, BH page
        r.h.al = static_cast<std::uint8_t>(machine.video.mode);
        r.h.ah = kColumns;
        r.h.bh = 0;
        break;
      default:
        break;
    }
  }
  *out = r;
  return r.x.ax;
}

void INT10_SetVideoMode(std::uint8_t mode) {
  VideoMemory& v = machine.video;
  // Bit 7 of the mode number keeps the text: 83h sets mode 3 over the old cells, 03h blanks them
  // first.
  const bool keep_memory = (mode & 0x80) != 0;
  if (!keep_memory)
    for (cell& c : v.cells) c = make_cell(' ', 0x07);
  v.rows = 25;
  v.mode = mode & 0x7f;
  v.cursor_x = 0;
  v.cursor_y = 0;
  v.cursor_shape = CursorShape::normal;
  dac_load_default(machine.dac);
  machine.attribute = VgaAttribute{};
}

void INT10_SetBlink(bool on) {
  std::uint8_t& mode = machine.attribute.mode_control;
  mode = static_cast<std::uint8_t>(on ? mode | kBlinkEnable : mode & ~kBlinkEnable);
}

void INT10_SetCursorPos(std::uint8_t row, std::uint8_t column, std::uint8_t page) {
  if (page != 0) return;  // only page 0 exists here
  machine.video.cursor_x = column;
  machine.video.cursor_y = row;
}

std::uint16_t INT10_ReadCharAttr(std::uint8_t page) {
  if (page != 0) return 0;
  const VideoMemory& v = machine.video;
  return v.cells[static_cast<std::uint16_t>(v.cursor_y * kColumns + v.cursor_x)];
}

}  // namespace con
