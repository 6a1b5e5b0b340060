// Every field of a SAUCE record and its comment block, read in binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sauce.h"
#include "viewer/sauce_record.h"

namespace {

TEST(SauceRecord, ReadsEveryFieldAndTheCommentsOnlyWhereTheyAre) {
  const std::string picture = "\x1b[1;31mart\r\n\x1a";
  const view::SauceRecord r =
      view::parse_sauce(picture + support::sauce_bytes(support::every_sauce_field()));
  ASSERT_TRUE(r.present);
  EXPECT_EQ(r.title, "Lantern in the Fog");  // the blanks behind it cut
  EXPECT_EQ(r.author, "Vorlac");
  EXPECT_EQ(r.group, "Tavolk");
  EXPECT_EQ(r.date, "19940512");
  EXPECT_EQ(r.file_size, 70123u);
  EXPECT_EQ(view::sauce_width(r), 80);
  EXPECT_EQ(view::sauce_height(r), 125);
  EXPECT_EQ(r.font, "IBM VGA");
  EXPECT_TRUE(view::sauce_ice_colours(r));
  EXPECT_EQ(r.comments,
            (std::vector<std::string>{"Drawn for the spring pack.", "", "Greets to the board."}));

  // A count with no COMNT where it points, a record too short, an ID in lower case.
  std::string no_block = support::sauce_bytes(support::every_sauce_field());
  no_block.replace(0, 5, "COMMT");
  EXPECT_TRUE(view::parse_sauce(no_block).comments.empty());
  EXPECT_FALSE(view::parse_sauce(std::string(127, 'x')).present);
  std::string lower = support::sauce_bytes({.title = "x"});
  lower.replace(0, 5, "sauce");
  EXPECT_FALSE(view::parse_sauce(lower).present);
  // The iCE flag counts for text pictures only.
  EXPECT_FALSE(view::sauce_ice_colours(
      view::parse_sauce(support::sauce_bytes({.data_type = 2, .flags = 1}))));
  EXPECT_TRUE(view::sauce_ice_colours(
      view::parse_sauce(support::sauce_bytes({.data_type = 5, .flags = 1}))));
}

}  // namespace
