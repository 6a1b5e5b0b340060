// PNG snapshots: the screen as drawn, blinking characters and the cursor shown.
#include <gtest/gtest.h>

#if TVK_HAVE_PNG

#include <string>
#include <vector>

#include "console/display/png_snapshot.h"
#include "console/machine.h"
#include "tests/support/vga_picture.h"

namespace {

using support::draw;
using support::font_or_null;
using support::fresh_machine;
using support::Pixel;
using support::read_png;
using support::TempDir;

TEST(PngSnapshot, IsTheScreenWithBlinkingCharactersAndTheCursorShown) {
  REQUIRE_FONT();
  const TempDir scratch;
  const std::string& dir = scratch.path;
  for (int rows : {25, 50}) {
    auto m = fresh_machine();
    m->video.rows = rows;
    // Attribute cfh is the blink bit, background 4 and foreground 15, so the palette change to
    // entry 4 below shows up behind this character.
    m->video.cells[0] = con::make_cell('Z', 0xcf);  // blinking
    // The last cell on the screen, 1999 at 25 rows and 3999 at 50, catches a picture cut short.
    // Character c4h is a line-drawing one, whose ninth pixel column repeats the eighth on a VGA.
    m->video.cells[rows * con::kColumns - 1] = con::make_cell(0xc4, 0x2a);
    m->video.cursor_shape = con::CursorShape::normal;
    m->video.cursor_x = 40;
    m->video.cursor_y = 7;
    m->dac.rgb[4][1] = 40;
    m->clock.virtual_us = con::kBlinkPeriodUs / 2;  // the screen's own phase would be "off"
    const std::string path = dir + "/shot" + std::to_string(rows) + ".png";
    std::string error;
    ASSERT_TRUE(con::write_png_snapshot(*m, path, error)) << error;
    int w = 0;
    int h = 0;
    std::vector<Pixel> pixels;
    ASSERT_TRUE(read_png(path, w, h, pixels));
    // Both modes give the same size: 80 columns of 9 pixels, and either 25 rows of 16 lines or 50
    // rows of 8.
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 400);
    EXPECT_TRUE(pixels == draw(*m, *font, {true, true}).pixels) << rows << " rows";
  }
  std::string error;
  // A failed write must return false and name the path in its message.
  EXPECT_FALSE(con::write_png_snapshot(*fresh_machine(), dir + "/no/such/dir.png", error));
  EXPECT_NE(error.find("no/such/dir.png"), std::string::npos) << error;
}

}  // namespace

#endif
