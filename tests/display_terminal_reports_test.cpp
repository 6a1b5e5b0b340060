// The display's own events taken out of what the terminal sends: status answers, the mouse
// wheel and Shift+Up/Down, with the keys left as they came.
#include <string>

#include "console/display/terminal_reports.h"
#include "gtest/gtest.h"

namespace {

using con::term::DisplayEvents;
using con::term::ReportFilter;

TEST(ReportFilter, TakesOutAnswersWheelAndShiftArrowsAndLeavesKeys) {
  struct Case {
    const char* name;
    std::string in;
    bool shift_arrows;
    std::string keys;
    int answers, scroll;
  };
  const Case cases[] = {
      {"answer among keys", "a\x1b[0nb", false, "ab", 1, 0},
      {"SGR wheel up, down", "\x1b[<64;10;5M\x1b[<65;10;5M\x1b[<65;1;1M", false, "", 0, 1},
      {"clicks are dropped", "\x1b[<0;3;4M\x1b[<0;3;4m", false, "", 0, 0},
      {"X10 wheel", std::string("\x1b[M") + char(96) + "!!" + "x", false, "x", 0, -1},
      {"Shift+Up while rows are hidden", "\x1b[1;2A\x1b[1;2B\x1b[1;2B", true, "", 0, 1},
      {"Shift+Up otherwise", "\x1b[1;2A", false, "\x1b[1;2A", 0, 0},
      {"rxvt's Shift+Down", "\x1b[b", true, "", 0, 1},
      {"keys and other answers", "\x1b[A\x1b[15~\x1b[5n\x1bOP\x1b", false,
       "\x1b[A\x1b[15~\x1b[5n\x1bOP\x1b", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportFilter f;
    std::uint8_t keys[ReportFilter::kMaxHeld + ReportFilter::kMaxRead];
    DisplayEvents ev;
    const std::size_t n = f.take(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size(),
                                 c.shift_arrows, keys, ev);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(keys), n), c.keys);
    EXPECT_EQ(ev.answers, c.answers);
    EXPECT_EQ(ev.scroll, c.scroll);
    EXPECT_FALSE(f.holding());
  }
}

TEST(ReportFilter, ASequenceCutOffBetweenReadsIsHeldUntilItsEnd) {
  ReportFilter f;
  std::uint8_t keys[ReportFilter::kMaxHeld + ReportFilter::kMaxRead];
  DisplayEvents ev;
  auto take = [&](const std::string& s) {
    return std::string(
        reinterpret_cast<char*>(keys),
        f.take(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), false, keys, ev));
  };
  EXPECT_EQ(take("q\x1b[0"), "q");
  EXPECT_TRUE(f.holding());
  EXPECT_EQ(take("nz"), "z");
  EXPECT_EQ(ev.answers, 1);
  EXPECT_EQ(take("\x1b[<65;2"), "");
  EXPECT_EQ(take(";3M"), "");
  EXPECT_EQ(ev.scroll, 1);
  // A key's sequence cut off comes out whole once its end arrives, or when released.
  EXPECT_EQ(take("\x1b[1"), "");
  EXPECT_EQ(take("5~"), "\x1b[15~");
  EXPECT_EQ(take("\x1b["), "");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(keys), f.release(keys)), "\x1b[");
  EXPECT_FALSE(f.holding());
}

}  // namespace
