// Every field of a SAUCE record and its comment block, read in binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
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

// From a file: the record and the comment block it counts, and no more of the file; a file
// without one gives its last 128 bytes, a shorter one all of itself.
TEST(SauceRecord, ReadFromAFileAsFarAsItsEnd) {
  const std::filesystem::path dir = support::temp_dir("/tmp/tvksauce.");
  ASSERT_FALSE(dir.empty());
  const std::string art(20000, 'a');
  const std::string record = support::sauce_bytes(support::every_sauce_field());
  const std::size_t block = 5 + 3 * view::kCommentLine;  // the fixture counts three lines
  struct Case {
    std::string bytes;
    std::size_t tail;  // bytes read
  } cases[] = {
      {art + "\x1a" + record, view::kSauceSize + block},
      {art, view::kSauceSize},
      {"short\n", 6},
      {"", 0},
  };
  for (const Case& c : cases) {
    support::write_file(dir / "PIC.ANS", c.bytes);
    std::string tail;
    ASSERT_TRUE(view::read_sauce_tail((dir / "PIC.ANS").c_str(), tail));
    EXPECT_EQ(tail, c.bytes.substr(c.bytes.size() - c.tail));
  }
  const view::SauceRecord r = view::read_sauce_record((dir / "PIC.ANS").c_str());
  EXPECT_FALSE(r.present);
  support::write_file(dir / "PIC.ANS", art + "\x1a" + record);
  EXPECT_EQ(view::read_sauce_record((dir / "PIC.ANS").c_str()).comments.size(), 3u);
  std::string tail = "left";
  EXPECT_FALSE(view::read_sauce_tail((dir / "NONE.ANS").c_str(), tail));
  EXPECT_EQ(tail, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
