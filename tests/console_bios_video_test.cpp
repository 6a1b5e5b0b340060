// Interrupt 10h through its registers: the cursor set, a character read, a mode set.
#include <gtest/gtest.h>

#include "console/bios_video.h"
#include "console/cell.h"
#include "console/machine.h"
#include "console/ports.h"

namespace {

using con::machine;

TEST(BiosVideo, SetsTheCursorReadsACharacterAndSetsTheMode) {
  con::machine_reset(true);
  con::REGS r{};
  machine.video.cells[3 * 80 + 7] = con::make_cell('Q', 0x4f);
  r.h.ah = 2;
  r.h.bh = 0;
  r.h.dh = 3;
  r.h.dl = 7;
  con::int86(0x10, &r, &r);
  EXPECT_EQ(machine.video.cursor_y, 3);
  r.h.ah = 8;
  con::int86(0x10, &r, &r);
  EXPECT_EQ(r.h.al, 'Q');
  r.h.ah = 0;
  r.h.al = 3;
  con::int86(0x10, &r, &r);
  EXPECT_EQ(machine.video.cells[3 * 80 + 7], con::make_cell(' ', 0x07));
  EXPECT_EQ(machine.video.cursor_y, 0);
  EXPECT_EQ(con::peekb(0x40, 0x10) & 0x30, 0x20);  // 80x25 colour
}

}  // namespace
