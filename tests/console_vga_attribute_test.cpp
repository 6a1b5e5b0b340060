// Bright backgrounds in place of blink: the blink-enable bit of the VGA's attribute controller
// set through its ports or the BIOS, and what the terminal, the VGA picture, PNG and text
// snapshots make of attribute bit 7 with it on and off.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/bios_video.h"
#include "console/display/png_text_snapshot.h"
#include "console/display/terminal_frame.h"
#include "console/machine.h"
#include "console/ports.h"
#include "console/snapshot.h"
#include "tests/support/files.h"

#if TVK_HAVE_PNG
#include "console/display/png_snapshot.h"
#include "console/display/vga_font.h"
#include "console/display/vga_font_screen.h"
#include "tests/support/png.h"
#endif

namespace {

// The way a DOS program turns the bit: reset the flip-flop, index 10h, read, write back.
void program_sets_blink(bool on) {
  con::inportb(0x3da);
  con::outportb(0x3c0, 0x30);
  const std::uint8_t mode = con::inportb(0x3c1);
  con::outportb(0x3c0, static_cast<std::uint8_t>(on ? mode | 0x08 : mode & ~0x08));
}

bool blink_on() {
  return con::blink_enabled(con::machine.attribute);
}

class IceColours : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    con::machine.video.cursor_shape = con::CursorShape::hidden;
    // Blinking yellow on blue: with blink off, yellow on light blue.
    con::machine.video.cells[0] = con::make_cell('A', 0x9e);
  }
};

TEST_F(IceColours, PortsBiosAndModeSet) {
  EXPECT_TRUE(blink_on());
  program_sets_blink(false);
  EXPECT_FALSE(blink_on());
  EXPECT_EQ(con::machine.attribute.mode_control, 0x04);  // line graphics stay on
  program_sets_blink(true);
  EXPECT_TRUE(blink_on());

  // A value written without the status read first lands in the index: a program that left
  // the flip-flop expecting an index does not turn the bit by accident.
  con::inportb(0x3da);
  con::outportb(0x3c0, 0x30);
  con::outportb(0x3c0, 0x04);
  con::outportb(0x3c0, 0x0c);  // an index, not a value
  EXPECT_FALSE(blink_on());
  EXPECT_EQ(con::inportb(0x3c0), 0x0c);

  con::REGS r{};
  r.x.ax = 0x1003;
  r.h.bl = 1;
  con::int86(0x10, &r, &r);
  EXPECT_TRUE(blink_on());
  r.h.bl = 0;
  con::int86(0x10, &r, &r);
  EXPECT_FALSE(blink_on());
  // A mode set loads the text mode's registers: blink on again.
  con::INT10_SetVideoMode(3);
  EXPECT_TRUE(blink_on());
}

TEST_F(IceColours, TextSnapshotsSayBlinkOffAndReadItBack) {
  const std::string with_blink = con::snapshot_text(con::machine);
  EXPECT_EQ(with_blink.find("blink"), std::string::npos);
  program_sets_blink(false);
  const std::string without = con::snapshot_text(con::machine);
  const std::size_t bells = without.find("bells 0\n");
  ASSERT_NE(bells, std::string::npos);
  EXPECT_EQ(without.compare(bells + 8, 10, "blink off\n"), 0);
  // Nothing else changes: the cells are the cells.
  std::string stripped = without;
  stripped.erase(bells + 8, 10);
  EXPECT_EQ(stripped, with_blink);

  auto back = std::make_unique<con::Machine>();
  std::string error;
  ASSERT_TRUE(con::read_text_snapshot(without, *back, error)) << error;
  EXPECT_FALSE(con::blink_enabled(back->attribute));
  EXPECT_EQ(con::snapshot_text(*back), without);
  ASSERT_TRUE(con::read_text_snapshot(with_blink, *back, error)) << error;
  EXPECT_TRUE(con::blink_enabled(back->attribute));
  std::string misplaced = with_blink;
  misplaced.insert(misplaced.find("text\n"), "blink off\n");
  EXPECT_FALSE(con::read_text_snapshot(misplaced, *back, error));
}

TEST_F(IceColours, TerminalShowsTheBrightBackgroundAndNoBlink) {
  con::term::FrameWriter w;
  con::term::OutBuffer out;
  auto frame = [&](bool blink_phase_on) {
    out.clear();
    w.frame(con::machine, blink_phase_on, out);
    return std::string(out.data(), out.size());
  };
  // Blue is 0000aa, light blue 5555ff, yellow ffff55.
  const std::string blinking = frame(true);
  EXPECT_NE(blinking.find("48;2;0;0;170"), std::string::npos);
  EXPECT_TRUE(w.shows_blink());
  EXPECT_NE(frame(false), "");  // the A goes in the off phase

  program_sets_blink(false);
  const std::string ice = frame(false);
  EXPECT_NE(ice.find("48;2;85;85;255"), std::string::npos) << ice;
  EXPECT_NE(ice.find('A'), std::string::npos);
  EXPECT_FALSE(w.shows_blink());
  EXPECT_EQ(frame(true), "");  // and stays in either phase
}

#if TVK_HAVE_PNG
TEST_F(IceColours, VgaPictureAndPngSnapshot) {
  std::string error;
  const con::VgaFont* font = con::vga_font(error);
  if (font == nullptr) GTEST_SKIP() << "the vgabios package is not installed";
  const auto scratch = support::temp_dir("/tmp/tvkice.");
  const std::string png = (scratch / "shot.png").string();
  // Dot (8, 0) of a cell is background in every glyph of the VGA font's 'A'.
  for (const bool ice : {false, true}) {
    program_sets_blink(!ice);
    ASSERT_TRUE(con::write_png_snapshot(con::machine, png, error)) << error;
    support::PngPicture p;
    ASSERT_TRUE(support::read_png(png, p));
    EXPECT_EQ(p.at(8, 0), ice ? 0x5555ffu : 0x0000aau) << "ice " << ice;
    // In the off phase of the blink the glyph goes only while blink is on.
    std::vector<con::Pixel> pixels(con::kScreenWidth * con::kScreenHeight);
    con::draw_text_screen(con::machine, *font, con::BlinkPhase{false, false}, pixels.data());
    int foreground = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x) foreground += pixels[y * con::kScreenWidth + x] == 0xffff55u;
    EXPECT_EQ(foreground > 0, ice) << "ice " << ice;
  }
  std::filesystem::remove_all(scratch);
}
#endif

}  // namespace
