// The help box and the closing screen on the machine: their texts, columns and colours, what
// the box leaves alone and how it goes away again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/cell.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/video_memory.h"
#include "tests/support/viewer_start.h"
#include "viewer/fader.h"
#include "viewer/renderer.h"
#include "viewer/screens.h"

namespace {

using view::renderer;

constexpr int kScreenCells = 25 * con::kColumns;

class ScreensTest : public testing::Test {
 protected:
  void SetUp() override {
    support::start_viewer();
    // A list screen that uses every attribute, so any cell the box disturbs shows.
    for (int i = 0; i < kScreenCells; ++i) {
      before_[i] = con::make_cell(static_cast<std::uint8_t>('a' + i % 26),
                                  static_cast<std::uint8_t>(i * 7 % 256));
      renderer.video[i] = before_[i];
    }
    renderer.fg_color = 8;  // as the scroll bar leaves the renderer
  }
  void TearDown() override { con::machine.script = nullptr; }

  void keys(const std::string& text) {
    std::string error;
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    con::machine.script = &script_;
  }
  // Screen positions from 1.
  static con::cell at(int column, int row) {
    return renderer.video[(row - 1) * con::kColumns + column - 1];
  }
  // The text at a position and its colours, one hex digit per cell ('-' for a cell that is
  // not looked at).
  static void expect_text(int column, int row, const std::string& text, const std::string& fg) {
    ASSERT_EQ(text.size(), fg.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (fg[i] == '-') continue;
      const con::cell c = at(column + static_cast<int>(i), row);
      EXPECT_EQ(con::cell_char(c), static_cast<std::uint8_t>(text[i]))
          << "row " << row << " col " << column + i;
      EXPECT_EQ(con::cell_attr(c), std::stoi(std::string(1, fg[i]), nullptr, 16))
          << "row " << row << " col " << column + i << " '" << text[i] << "'";
    }
  }
  static int first_used(int row) {
    for (int c = 1; c <= 80; ++c) {
      if (con::cell_char(at(c, row)) != ' ') return c;
    }
    return 0;
  }
  static int last_used(int row) {
    for (int c = 80; c >= 1; --c) {
      if (con::cell_char(at(c, row)) != ' ') return c;
    }
    return 0;
  }
  static std::string row_text(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += static_cast<char>(con::cell_char(at(c, row)));
    return s;
  }

  con::cell before_[kScreenCells];
  con::KeyScript script_;
};

TEST_F(ScreensTest, HelpBoxLayoutAndColours) {
  keys("");  // the box waits for Esc when the script runs out
  EXPECT_THROW(view::HELP_SCREEN(), con::ProgramExit);

  // Border: corners, edges and sides; white only at the top-left and bottom-right corners.
  EXPECT_EQ(at(1, 3), con::make_cell(0xDA, 0x0F));
  EXPECT_EQ(at(80, 9), con::make_cell(0xD9, 0x0F));
  EXPECT_EQ(con::cell_char(at(80, 3)), 0xBF);
  EXPECT_EQ(con::cell_char(at(1, 9)), 0xC0);
  int dark = 0;
  for (int c = 2; c <= 79; ++c) {
    for (int row : {3, 9}) {
      EXPECT_EQ(con::cell_char(at(c, row)), 0xC4);
      const std::uint8_t a = con::cell_attr(at(c, row));
      EXPECT_TRUE(a == 0x07 || a == 0x08) << "col " << c;
      dark += a == 0x08;
    }
  }
  EXPECT_GT(dark, 78);  // mostly dark grey
  for (int row = 4; row <= 8; ++row) {
    EXPECT_EQ(con::cell_char(at(1, row)), 0xB3);
    EXPECT_EQ(con::cell_char(at(80, row)), 0xB3);
  }

  // Key names light blue, "=" light grey; every text starts light blue and blue, ends blue
  // and light blue, and is dark grey between with every lower-case i light grey.
  expect_text(33, 4, "Tavolk View v" TVK_VERSION, "918888-8788-88819");
  expect_text(5, 7, "F1=This Screen", "99791788888819");
  expect_text(22, 7, "F2=Changes Video Mode (x25/x50)", "9979188888887888888888888888819");
  expect_text(55, 7, "F3=Output Speed (0-99)", "9979188888888888888819");
  expect_text(3, 8, "F4=Turns Scroll back on/off", "997918888888888888888888819");
  expect_text(32, 8, "F5=Change File Mask", "9979188888878888819");
  expect_text(54, 8, "F6=Changes Directory Path", "9979188888887888888888819");
  // The credit line fills columns 11-70.
  for (int c = 2; c <= 79; ++c) {
    if (c < 11 || c > 70) {
      EXPECT_EQ(con::cell_char(at(c, 5)), ' ') << c;
    }
  }
  EXPECT_NE(con::cell_char(at(11, 5)), ' ');
  EXPECT_NE(con::cell_char(at(70, 5)), ' ');
  EXPECT_EQ(con::cell_attr(at(11, 5)), 0x09);
  EXPECT_EQ(con::cell_attr(at(70, 5)), 0x09);
  // Row 6 holds only the sides, on black.
  for (int c = 2; c <= 79; ++c) {
    EXPECT_EQ(con::cell_char(at(c, 6)), ' ');
    EXPECT_EQ(con::attr_background(con::cell_attr(at(c, 6))), 0);
  }

  // Rows 1-2 and 10-25 are left alone.
  for (int i = 0; i < kScreenCells; ++i) {
    const int row = i / 80 + 1;
    if (row >= 3 && row <= 9) continue;
    ASSERT_EQ(renderer.video[i], before_[i]) << "row " << row << " col " << i % 80 + 1;
  }
}

TEST_F(ScreensTest, HelpBoxWaitsForEscAndRestores) {
  keys("Up Enter F1 \"x\" Esc");
  view::HELP_SCREEN();
  for (int i = 0; i < kScreenCells; ++i) ASSERT_EQ(renderer.video[i], before_[i]) << i;
  EXPECT_EQ(script_.next, script_.keys.size());  // every key before Esc was read and dropped
}

TEST_F(ScreensTest, ClosingScreen) {
  keys("");
  view::CREDITS_SCREEN();

  // Rows 1 and 9: the same dark grey line in columns 8-73 with a gap in 35-46.
  EXPECT_EQ(row_text(1), row_text(9));
  EXPECT_EQ(first_used(1), 8);
  EXPECT_EQ(last_used(1), 73);
  for (int c = 8; c <= 73; ++c) {
    const con::cell cell = at(c, 1);
    if (c >= 35 && c <= 46) {
      EXPECT_EQ(con::cell_char(cell), ' ') << c;
    } else if (con::cell_char(cell) != ' ') {
      EXPECT_EQ(con::cell_attr(cell), 0x08) << c;
    }
  }
  EXPECT_NE(row_text(1).find('\xfa'), std::string::npos);
  EXPECT_NE(row_text(1).find('\xc4'), std::string::npos);

  expect_text(32, 2, "Tavolk View v" TVK_VERSION, "999999-9899-99999");  // each i dark grey

  // Three centred credit lines, each with the group behind the handle.
  const char* handles[] = {"Crysoph", "Nyxe", "Vorlac"};
  for (int k = 0; k < 3; ++k) {
    const int row = 4 + k;
    const std::string line = row_text(row);
    EXPECT_NE(line.find(std::string(handles[k]) + " (Tavolk)"), std::string::npos) << line;
    const int left = first_used(row) - 1, right = 80 - last_used(row);
    EXPECT_LE(std::abs(left - right), 1) << line;
  }
  EXPECT_EQ(row_text(3), std::string(80, ' '));
  EXPECT_EQ(row_text(7), std::string(80, ' '));
  EXPECT_EQ(first_used(8), 25);
  EXPECT_EQ(last_used(8), 56);
  EXPECT_NE(row_text(8).find("Tavolk"), std::string::npos);

  // The rest of the screen is cleared white on black; the prompt goes on at row 10.
  for (int row = 10; row <= 25; ++row) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(at(c, row), con::make_cell(' ', 0x0F));
  }
  EXPECT_EQ(con::machine.video.cursor_shape, con::CursorShape::normal);
  EXPECT_EQ(con::machine.video.cursor_x, 0);
  EXPECT_EQ(con::machine.video.cursor_y, 9);
  for (int j = 0; j < view::kFadeEntries; ++j) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(con::machine.dac.rgb[j][c], view::fader.target_palette[j][c]) << j;
    }
  }
}

}  // namespace
