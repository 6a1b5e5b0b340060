// Which rows a terminal with fewer rows than the mode shows: the cursor's, the rows written,
// the user's moves.
#include <string>

#include "console/display/terminal_viewport.h"
#include "console/dos_keys.h"
#include "gtest/gtest.h"

namespace {

using con::term::Viewport;

// The program's keyboard, with keys read from it as a program reads them.
struct ReadKeys {
  con::Keyboard k{};
  const con::Keyboard& operator()() const { return k; }
  void read(std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t c : codes) {
      con::keyboard_type(k, &c, 1);
      con::keyboard_read(k);
    }
  }
};

TEST(Viewport, FollowsTheCursorAndTheRowsWritten) {
  Viewport v;
  const con::Keyboard none{};
  // A whole new screen: its last rows.
  EXPECT_EQ(v.follow(25, 24, 0, 24, -1, none), 1);
  // Rows written inside the view leave it; a row above or below brings it there.
  EXPECT_EQ(v.follow(25, 24, 5, 9, -1, none), 1);
  EXPECT_EQ(v.follow(25, 24, 0, 0, -1, none), 0);
  EXPECT_EQ(v.follow(25, 24, 24, 24, -1, none), 1);
  EXPECT_EQ(v.follow(25, 24, -1, -1, -1, none), 1) << "nothing written: the view stays";
  // The cursor's row always shows, with the rows written where they fit beside it.
  EXPECT_EQ(v.follow(25, 24, 0, 24, 0, none), 0);
  EXPECT_EQ(v.follow(25, 24, -1, -1, 24, none), 1) << "the cursor moved";
  EXPECT_EQ(v.follow(50, 30, 0, 49, 10, none), 10);
  EXPECT_EQ(v.follow(50, 30, 12, 13, 10, none), 10);
  // The user's move stays until the cursor moves or something is written outside the view.
  v.scroll(-3);
  EXPECT_EQ(v.follow(50, 30, -1, -1, 10, none), 7);
  v.scroll(-100);
  EXPECT_EQ(v.follow(50, 30, 20, 20, 10, none), 0);
  EXPECT_EQ(v.follow(50, 30, 45, 45, 40, none), 16);
  v.scroll(100);
  EXPECT_EQ(v.top(), 20);
  // A terminal tall enough shows everything.
  EXPECT_EQ(v.follow(25, 25, 24, 24, 24, none), 0);
}

// Home and End read by the program take the view to the top and the bottom, and rewrites of
// the whole screen (paging through it) leave it there until another kind of key is read.
TEST(Viewport, HomeAndEndTakeTheViewToTheTopAndTheBottom) {
  const std::uint8_t home = con::plain_scan(con::DosKey::home),
                     end = con::plain_scan(con::DosKey::end),
                     down = con::plain_scan(con::DosKey::down),
                     ctrl_end = con::ctrl_scan(con::DosKey::end);
  Viewport v;
  ReadKeys keys;
  EXPECT_EQ(v.follow(50, 25, 0, 49, -1, keys()), 25) << "a new screen: its last rows";
  keys.read({0, home});
  EXPECT_EQ(v.follow(50, 25, 0, 49, -1, keys()), 0);
  keys.read({0, down});
  EXPECT_EQ(v.follow(50, 25, 0, 49, -1, keys()), 0) << "paging keeps the view";
  EXPECT_EQ(v.follow(50, 25, 30, 31, -1, keys()), 7) << "a few rows below still show";
  keys.read({0, ctrl_end});
  EXPECT_EQ(v.follow(50, 25, -1, -1, -1, keys()), 25);
  keys.read({0, home});
  EXPECT_EQ(v.follow(50, 25, -1, -1, -1, keys()), 0);
  keys.read({13});
  EXPECT_EQ(v.follow(50, 25, 0, 49, -1, keys()), 25) << "Enter: a new screen again";
  // The two codes of Home read across two frames.
  keys.read({0});
  EXPECT_EQ(v.follow(50, 25, -1, -1, -1, keys()), 25);
  keys.read({home});
  EXPECT_EQ(v.follow(50, 25, -1, -1, -1, keys()), 0);
  // The cursor still shows where Home and End would hide it.
  keys.read({0, end});
  EXPECT_EQ(v.follow(50, 25, -1, -1, 3, keys()), 3);
  // The list at 80x24: Home shows the first row, End the status rows.
  Viewport list;
  EXPECT_EQ(list.follow(25, 24, 0, 24, -1, keys()), 1);
  keys.read({0, home});
  EXPECT_EQ(list.follow(25, 24, 4, 12, -1, keys()), 0);
  keys.read({0, end});
  EXPECT_EQ(list.follow(25, 24, 4, 12, -1, keys()), 1);
}

TEST(SizeRequest, AskedForATooSmallModeAndUndoneOnLeavingIt) {
  con::term::SizeRequest r;
  char out[48];
  auto mode = [&](int rows, int columns, int term_rows) {
    return std::string(out, static_cast<std::size_t>(r.mode(rows, columns, term_rows, out)));
  };
  EXPECT_EQ(mode(25, 80, 24), "") << "a view of 24 rows will do";
  EXPECT_EQ(mode(50, 80, 24), "\x1b[8;50;80t");
  EXPECT_STREQ(r.undo(), "") << "nothing to undo before the terminal grew";
  r.resized(80, 50);
  EXPECT_STREQ(r.undo(), "\x1b[8;24;80t");
  EXPECT_EQ(mode(25, 80, 50), "\x1b[8;24;80t");
  EXPECT_STREQ(r.undo(), "");
  r.resized(80, 24);
  EXPECT_STREQ(r.undo(), "");

  // A terminal that did not grow is not asked back; one the user resized since keeps its size.
  EXPECT_EQ(mode(50, 100, 20), "\x1b[8;50;100t");
  EXPECT_EQ(mode(25, 100, 20), "");
  EXPECT_EQ(mode(50, 100, 20), "\x1b[8;50;100t");
  r.resized(100, 50);
  r.resized(120, 40);
  EXPECT_STREQ(r.undo(), "");
  EXPECT_EQ(mode(25, 120, 40), "");
}

}  // namespace
