// Attribute colours through the DAC to the terminal's colours: the 6-bit scaling, the nearest
// xterm colour, what COLORTERM says.
#include <cstdint>

#include "console/display/terminal_colour.h"
#include "gtest/gtest.h"

namespace {

TEST(TerminalColour, ScalesAndFindsTheNearestXtermColour) {
  using namespace con::term;
  EXPECT_EQ(con::dac_to_8bit(0), 0);
  EXPECT_EQ(con::dac_to_8bit(0x15), 85);
  EXPECT_EQ(con::dac_to_8bit(0x2a), 170);
  EXPECT_EQ(con::dac_to_8bit(0x3f), 255);
  for (int v = 1; v < 64; ++v)
    EXPECT_GT(con::dac_to_8bit(static_cast<std::uint8_t>(v)),
              con::dac_to_8bit(static_cast<std::uint8_t>(v - 1)));
  // Every colour of the cube and the grey ramp is its own nearest.
  for (int i = 16; i < 256; ++i) EXPECT_EQ(nearest_xterm256(xterm256_rgb(i)), i) << i;
  EXPECT_TRUE(colorterm_is_truecolor("truecolor"));
  EXPECT_TRUE(colorterm_is_truecolor("24bit"));
  EXPECT_FALSE(colorterm_is_truecolor(nullptr));
  EXPECT_FALSE(colorterm_is_truecolor("yes"));
}

}  // namespace
