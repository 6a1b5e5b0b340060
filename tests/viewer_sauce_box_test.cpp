// The box that shows a file's whole SAUCE record: which rows it shows for which fields, the
// file's bytes as glyphs inside an intact frame, and word of no record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/cell.h"
#include "console/machine.h"
#include "tests/support/files.h"
#include "tests/support/sauce.h"
#include "viewer/renderer.h"
#include "viewer/sauce_box.h"
#include "viewer/sauce_record.h"

namespace {

using support::SauceFields;
using view::renderer;

class SauceBox : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    view::renderer_reset();
  }
  static std::string row(int r) {
    std::string s;
    for (int c = 0; c < con::kColumns; ++c)
      s += static_cast<char>(con::cell_char(renderer.video[r * 80 + c]));
    return s;
  }
  // Rows of the box's inside from the first field on, the blanks to the right of them cut.
  static std::vector<std::string> inside() {
    std::vector<std::string> rows;
    for (int r = 0; r < renderer.screen_rows; ++r) {
      const std::string s = row(r);
      if (static_cast<std::uint8_t>(s[5]) != 0xb3) continue;
      std::string in = s.substr(8, 64);
      while (!in.empty() && in.back() == ' ') in.pop_back();
      rows.push_back(in);
    }
    return rows;
  }
};

TEST_F(SauceBox, ShowsTheFieldsThatAreSet) {
  struct Case {
    const char* what;
    SauceFields fields;
    std::vector<std::string> rows;
  };
  SauceFields controls;
  controls.title =
      "A\x1b[2J\x07\x0a\x0d"
      "B";
  controls.comments = {"\x1b[31m\x0c"};
  const std::string dot = "\xfa";
  std::string divider = "Comments";  // and a dotted line to the box's edge
  for (int c = 16; c < 72; ++c) divider += c % 2 ? dot : " ";
  const Case cases[] = {
      {"every field",
       support::every_sauce_field(),
       {"", "Title    Lantern in the Fog", "Author   Vorlac", "Group    Tavolk",
        "Date     1994-05-12", "Type     Character " + dot + " ANSi", "Size     80 x 125",
        "Bytes    70123", "Flags    iCE colours " + dot + " 9-dot letters", "Font     IBM VGA",
        divider, "Drawn for the spring pack.", "", "Greets to the board.", ""}},
      {"only a title", {.title = "Alone"}, {"", "Title    Alone", ""}},
      {"no field", {}, {"", "The record has no field set.", ""}},
      {"control bytes",
       controls,
       {"",
        "Title    A\x1b[2J\x07\x0a\x0d"
        "B",
        "Comments", "\x1b[31m\x0c", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    view::draw_sauce_box(view::parse_sauce(support::sauce_bytes(c.fields)), "LANTERN.ANS");
    std::vector<std::string> got = inside();
    if (got.size() > 2 && got[2].starts_with("Comments")) got[2].resize(8);  // the dots, seen above
    EXPECT_EQ(got, c.rows);
    // The frame is whole: every row of it closes at column 74.
    for (int r = 0; r < 25; ++r) {
      if (static_cast<std::uint8_t>(row(r)[5]) == 0xb3) {
        EXPECT_EQ(static_cast<std::uint8_t>(row(r)[74]), 0xb3) << r;
      }
    }
  }
  SetUp();
  view::draw_sauce_box(view::SauceRecord{}, "PLAIN.ANS");
  EXPECT_EQ(inside(), (std::vector<std::string>{"", "No SAUCE record in this file.", ""}));
  EXPECT_NE(row(10).find("PLAIN.ANS"), std::string::npos);
}

TEST_F(SauceBox, ManyCommentsStopAtTheScreen) {
  SauceFields f{.title = "Long"};
  for (int i = 0; i < 40; ++i) f.comments.push_back("line " + std::to_string(i));
  view::draw_sauce_box(view::parse_sauce(support::sauce_bytes(f)), "LONG.ANS");
  const std::vector<std::string> rows = inside();
  ASSERT_EQ(rows.size(), 23u);  // 25 rows less the two borders
  EXPECT_EQ(rows[3], "line 0");
  EXPECT_EQ(rows[20], "line 17");
  EXPECT_EQ(rows[21], "\xfa\xfa\xfa 22 more lines");
}

}  // namespace
