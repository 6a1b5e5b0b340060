// How a frame fits the terminal: the view of a terminal with fewer rows than the mode (which
// rows, the markers of hidden rows), black around it on a larger one, blink left to a terminal
// that blinks.
#include <string>
#include <vector>

#include "console/display/terminal_frame.h"
#include "console/machine.h"
#include "gtest/gtest.h"

namespace {

using con::term::FrameTraits;
using con::term::FrameWriter;
using con::term::OutBuffer;

class TerminalView : public ::testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    m.program_name = "probe";
    m.video.cursor_shape = con::CursorShape::hidden;
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x)
        m.video.cells[y * 80 + x] = con::make_cell(static_cast<std::uint8_t>('A' + y), 0x1e);
  }
  std::string frame(FrameWriter& w, bool blink_on = true) {
    out.clear();
    w.frame(m, blink_on, out);
    return {out.data(), out.size()};
  }
  con::Machine& m = con::machine;
  OutBuffer out;
};

TEST_F(TerminalView, AShortTerminalShowsTheLastRowsWrittenWithAMarker) {
  FrameWriter w;
  w.set_size(80, 24);
  const std::string first = frame(w);
  EXPECT_EQ(first.find("needs a terminal"), std::string::npos);
  EXPECT_EQ(first.find('A'), std::string::npos) << "row 0 is hidden";
  EXPECT_NE(first.find("\x1b[24;1HYYY"), std::string::npos) << "row 24 on the last row";
  EXPECT_NE(first.find("\xe2\x96\xb2"), std::string::npos) << "the marker of rows above";
  EXPECT_TRUE(w.rows_hidden());

  // The cursor on row 0 brings the view up; the marker goes to the bottom.
  m.video.cursor_shape = con::CursorShape::normal;
  m.video.cursor_x = 3;
  m.video.cursor_y = 0;
  const std::string up = frame(w);
  EXPECT_NE(up.find("\x1b[1;4H"), std::string::npos) << up;
  EXPECT_NE(up.find("\xe2\x96\xbc"), std::string::npos);
  EXPECT_EQ(up.find('Y'), std::string::npos);

  // Half the rows still get a view; fewer get the notice.
  w.set_size(80, 13);
  EXPECT_EQ(frame(w).find("needs a terminal"), std::string::npos);
  w.set_size(80, 12);
  EXPECT_NE(frame(w).find("needs a terminal"), std::string::npos);
}

TEST_F(TerminalView, ALargerTerminalIsBlackAroundTheScreen) {
  for (const bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "erases in colour" : "erases in the default colour");
    FrameWriter w;
    FrameTraits traits;
    traits.erase_in_colour = bce;
    w.set_traits(traits);
    w.set_size(90, 30);
    const std::string s = frame(w);
    const std::size_t clear = s.find("\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    EXPECT_NE(s.rfind("48;2;0;0;0m", clear), std::string::npos) << "cleared in black";
    // Without it, spaces fill the rows under the screen and the columns right of it.
    EXPECT_EQ(s.find("\x1b[30;1H" + std::string(90, ' ')) != std::string::npos, !bce);
    EXPECT_EQ(s.find("\x1b[1;81H" + std::string(10, ' ')) != std::string::npos, !bce);
    EXPECT_EQ(frame(w), "");
  }
}

TEST_F(TerminalView, RunsOfBlankCellsAreErasedWhereTheTerminalErasesInColour) {
  FrameWriter w;
  FrameTraits traits;
  traits.erase_in_colour = traits.erases_runs = true;
  w.set_traits(traits);
  frame(w);
  for (int x = 10; x < 70; ++x) m.video.cells[3 * 80 + x] = con::make_cell(' ', 0x40);
  m.video.cells[3 * 80 + 40] = con::make_cell(0, 0x40);  // NUL is blank too
  const std::string s = frame(w);
  EXPECT_NE(s.find("\x1b[4;11H\x1b[48;2;170;0;0m\x1b[60X"), std::string::npos) << s;
  EXPECT_EQ(s.find("     "), std::string::npos);
  EXPECT_EQ(frame(w), "");
  m.video.cells[3 * 80 + 12] = con::make_cell('Z', 0x4f);  // a short change is written
  EXPECT_NE(frame(w).find('Z'), std::string::npos);
}

TEST_F(TerminalView, ATerminalThatBlinksIsLeftToBlinkItself) {
  const int last = 25 * 80 - 1;  // drawn last: the terminal is left blinking
  m.video.cells[last] = con::make_cell('B', 0x8e);
  FrameWriter w;
  FrameTraits traits;
  traits.blinks = true;
  w.set_traits(traits);
  const std::string s = frame(w, true);
  EXPECT_NE(s.find("\x1b[5;48;2;0;0;0mB"), std::string::npos) << s;
  EXPECT_FALSE(w.shows_blink());
  EXPECT_EQ(frame(w, false), "") << "no frames for the blink's phases";
  // Blink ends where the blinking cells do; the colours are given again after it.
  m.video.cells[last] = con::make_cell('B', 0x0e);
  const std::string off = frame(w);
  EXPECT_NE(off.find("\x1b[0m\x1b[38;2;255;255;85;48;2;0;0;0mB"), std::string::npos) << off;
}

}  // namespace
