// The DAC colour table as programs reach it: ports 3C7h-3C9h, the input status port 3DAh on
// the display's clock, and the table a mode set loads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "console/machine.h"
#include "console/ports.h"
#include "console/vga_dac.h"

namespace {

using con::machine;

class VgaDacPorts : public testing::Test {
 protected:
  void SetUp() override { con::machine_reset(true); }
};

// The 64 colours of the EGA palette: two bits a component, the high one worth 2Ah, the low 15h.
TEST(VgaDac, DefaultTableHoldsTheSixtyFourColours) {
  con::VgaDac dac{};
  con::dac_load_default(dac);
  for (int e = 0; e < 64; ++e) {
    const int r = ((e >> 2) & 1) * 0x2a + ((e >> 5) & 1) * 0x15;
    const int g = ((e >> 1) & 1) * 0x2a + ((e >> 4) & 1) * 0x15;
    const int b = (e & 1) * 0x2a + ((e >> 3) & 1) * 0x15;
    EXPECT_EQ(dac.rgb[e][0], r) << e;
    EXPECT_EQ(dac.rgb[e][1], g) << e;
    EXPECT_EQ(dac.rgb[e][2], b) << e;
  }
}

TEST_F(VgaDacPorts, AutoIncrementAndLatch) {
  con::outportb(0x3c8, 255);
  const std::uint8_t values[] = {1, 2, 3, 4, 5, 6};
  for (std::uint8_t v : values) con::outportb(0x3c9, v);
  EXPECT_EQ(machine.dac.rgb[255][2], 3);
  EXPECT_EQ(machine.dac.rgb[0][0], 4);  // the index wraps to 0
  con::outportb(0x3c8, 7);
  con::outportb(0x3c9, 0x7f);  // 6 bits only
  con::outportb(0x3c9, 1);
  EXPECT_EQ(machine.dac.rgb[7][0], 0x2a);  // nothing reaches the table before blue
  con::outportb(0x3c9, 2);
  EXPECT_EQ(machine.dac.rgb[7][0], 0x3f);
  con::outportb(0x3c7, 7);
  EXPECT_EQ(con::inportb(0x3c9), 0x3f);
  EXPECT_EQ(con::inportb(0x3c9), 1);
  EXPECT_EQ(con::inportb(0x3c9), 2);
  EXPECT_EQ(con::inportb(0x3c9), machine.dac.rgb[8][0]);
}

TEST_F(VgaDacPorts, StatusPortFollowsTheDisplayClock) {
  int blank_starts = 0, retraces = 0;
  bool blank = true, retrace = false;
  const std::uint64_t start = con::clock_now_us(machine.clock);
  while (con::clock_now_us(machine.clock) - start < 1'000'000) {
    const std::uint8_t s = con::inportb(0x3da);
    if ((s & 1) && !blank) ++blank_starts;
    if ((s & 8) && !retrace) ++retraces;
    blank = s & 1;
    retrace = s & 8;
  }
  EXPECT_NEAR(retraces, 70, 1);
  EXPECT_NEAR(blank_starts, 31469 - 70 * 48, 100);  // lines, less those inside vertical blank
}

// On real time a polling loop is not left to spin: each read in the loop gives the status at
// its next change, so the loop sees every change once, in order, at the moment it happens,
// and the clock never runs more than a few milliseconds ahead of real time. (A read after the
// process was held up longer than a loop's gap reads the present status instead.)
TEST_F(VgaDacPorts, StatusPortOnRealTimeGivesEachChangeInTurn) {
  con::machine_reset(false);
  std::uint8_t last = con::inportb(0x3da);
  int at_changes = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::uint8_t s = con::inportb(0x3da);
    const std::uint64_t t = machine.last_status_us;  // when the read took place
    ASSERT_EQ(s, con::input_status(t)) << i;
    if (s != last && con::input_status(t - 1) != s) ++at_changes;
    last = s;
  }
  EXPECT_GE(at_changes, 2900);
  // 3000 changes are about 1500 scan lines: some 48 ms the loop must really have waited.
  const std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
  const std::int64_t real_us = (now_ns - machine.clock.real_start_ns) / 1000;
  EXPECT_GE(static_cast<std::uint64_t>(real_us) + 2000, machine.last_status_us);
  EXPECT_GE(machine.last_status_us, 40000u);
}

}  // namespace
