// Which rows a terminal with fewer rows than the mode shows: the cursor's, the rows written,
// the user's moves.
#include "console/display/terminal_viewport.h"
#include "gtest/gtest.h"

namespace {

using con::term::Viewport;

TEST(Viewport, FollowsTheCursorAndTheRowsWritten) {
  Viewport v;
  // A whole new screen: its last rows.
  EXPECT_EQ(v.follow(25, 24, 0, 24, -1), 1);
  // Rows written inside the view leave it; a row above or below brings it there.
  EXPECT_EQ(v.follow(25, 24, 5, 9, -1), 1);
  EXPECT_EQ(v.follow(25, 24, 0, 0, -1), 0);
  EXPECT_EQ(v.follow(25, 24, 24, 24, -1), 1);
  EXPECT_EQ(v.follow(25, 24, -1, -1, -1), 1) << "nothing written: the view stays";
  // The cursor's row always shows, with the rows written where they fit beside it.
  EXPECT_EQ(v.follow(25, 24, 0, 24, 0), 0);
  EXPECT_EQ(v.follow(25, 24, -1, -1, 24), 1) << "the cursor moved";
  EXPECT_EQ(v.follow(50, 30, 0, 49, 10), 10);
  EXPECT_EQ(v.follow(50, 30, 12, 13, 10), 10);
  // The user's move stays until the cursor moves or something is written outside the view.
  v.scroll(-3);
  EXPECT_EQ(v.follow(50, 30, -1, -1, 10), 7);
  v.scroll(-100);
  EXPECT_EQ(v.follow(50, 30, 20, 20, 10), 0);
  EXPECT_EQ(v.follow(50, 30, 45, 45, 40), 16);
  v.scroll(100);
  EXPECT_EQ(v.top(), 20);
  // A terminal tall enough shows everything.
  EXPECT_EQ(v.follow(25, 25, 24, 24, 24), 0);
}

}  // namespace
