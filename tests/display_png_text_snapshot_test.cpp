// Text snapshots read back into a machine's screen: what was written comes back, anything else
// is refused.
#include <gtest/gtest.h>

#if TVK_HAVE_PNG

#include <cstring>
#include <string>

#include "console/display/png_text_snapshot.h"
#include "console/machine.h"
#include "console/snapshot.h"
#include "tests/support/vga_picture.h"

namespace {

using support::fresh_machine;

TEST(TextSnapshot, ReadsBackWhatWasWritten) {
  auto m = fresh_machine();
  m->video.rows = 50;
  // Both factors are odd, so the casts wrap through all 256 characters and attributes before the
  // pattern repeats. Cell 37, for example, gets character 3 (259 - 256) and attribute 225 (481 -
  // 256).
  for (int i = 0; i < 50 * con::kColumns; ++i) {
    m->video.cells[i] =
        con::make_cell(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13));
  }
  m->video.cursor_x = 79;
  m->video.cursor_y = 49;
  m->video.cursor_shape = con::CursorShape::normal;
  m->bells = 3;
  // The lowest nonzero and the highest 6-bit values, one of them in the last palette entry.
  m->dac.rgb[63][0] = 0x01;
  m->dac.rgb[20][2] = 0x3f;
  const std::string text = con::snapshot_text(*m);

  // A fresh machine has 25 rows, so the 50 checked below can only have come from the text.
  auto back = fresh_machine();
  std::string error;
  ASSERT_TRUE(con::read_text_snapshot(text, *back, error)) << error;
  EXPECT_EQ(back->video.rows, 50);
  EXPECT_EQ(back->video.cursor_x, 79);
  EXPECT_EQ(back->video.cursor_y, 49);
  EXPECT_EQ(back->video.cursor_shape, con::CursorShape::normal);
  EXPECT_EQ(back->bells, 3u);
  EXPECT_EQ(std::memcmp(back->video.cells, m->video.cells, 50 * con::kColumns * sizeof(con::cell)),
            0);
  EXPECT_EQ(std::memcmp(back->dac.rgb, m->dac.rgb, 64 * 3), 0);
  // Writing the copy out again also covers anything in the text that the checks above don't
  // compare.
  EXPECT_EQ(con::snapshot_text(*back), text);
}

TEST(TextSnapshot, RejectsWhatIsNotOne) {
  auto m = fresh_machine();
  // Gives the text the "cursor 0 0 off" line that one of the edits below looks for.
  m->video.cursor_shape = con::CursorShape::hidden;
  const std::string good = con::snapshot_text(*m);
  // Changes the first match only. If the text isn't there, find gives npos and replace throws, so
  // an outdated pattern fails the test instead of passing unnoticed.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each entry has a single defect, so one refusal can't hide behind another.
  const std::string bad[] = {
      "",
      replaced("TVKSNAP 1", "TVKSNAP 2"),
      replaced("rows 25", "rows 43"),
      replaced("cursor 0 0 off", "cursor 0 0 maybe"),
      replaced("palette 000000", "palette 004000"),  // 40h is not a 6-bit value
      replaced("cells\n0720", "cells\n07"),
      good.substr(0, good.size() - 4),  // no "end"
  };
  for (const std::string& text : bad) {
    std::string error;
    EXPECT_FALSE(con::read_text_snapshot(text, *fresh_machine(), error)) << text.substr(0, 60);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // The unedited text must be accepted, which shows that the edits caused the refusals.
  EXPECT_TRUE(con::read_text_snapshot(good, *fresh_machine(), error)) << error;
}

}  // namespace

#endif
