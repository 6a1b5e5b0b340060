// The fader on the port level: what reaches the emulated DAC step by step, and how long a
// fade holds the program on the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/clock.h"
#include "console/display.h"
#include "console/machine.h"
#include "viewer/fader.h"

namespace {

using view::fader;

constexpr int kProbe = 5;  // a DAC entry given the components of the cases below
constexpr std::uint8_t kProbeRgb[3] = {20, 63, 1};

class FaderTest : public testing::Test {
 protected:
  void SetUp() override { restart(); }
  // A fresh machine whose DAC holds the probe entry, and empty tables.
  static void restart() {
    con::machine_reset(true);
    view::fader_reset();
    for (int c = 0; c < 3; ++c) con::machine.dac.rgb[kProbe][c] = kProbeRgb[c];
    con::machine.dac.rgb[64][0] = 33;  // outside the faded range
  }
  static std::uint64_t now() { return con::clock_now_us(con::machine.clock); }
  static void expect_dac_entry(int j, int r, int g, int b) {
    EXPECT_EQ(con::machine.dac.rgb[j][0], r) << "entry " << j;
    EXPECT_EQ(con::machine.dac.rgb[j][1], g) << "entry " << j;
    EXPECT_EQ(con::machine.dac.rgb[j][2], b) << "entry " << j;
  }
};

TEST_F(FaderTest, SaveReadsTheFirst64EntriesIntoBothTables) {
  view::PALETTE_SAVE();
  for (int j = 0; j < view::kFadeEntries; ++j) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(fader.target_palette[j][c], con::machine.dac.rgb[j][c]) << j << "/" << c;
      EXPECT_EQ(fader.current_palette[j][c], fader.target_palette[j][c]) << j << "/" << c;
    }
  }
  // Red, green and blue in that order: brown is entry 20 of the default colours.
  EXPECT_EQ(fader.target_palette[20][0], 42);
  EXPECT_EQ(fader.target_palette[20][1], 21);
  EXPECT_EQ(fader.target_palette[20][2], 0);
}

TEST_F(FaderTest, FadeOutBlacksAll64EntriesAndNothingElse) {
  view::PALETTE_SAVE();
  view::FADE_OUT(0);
  for (int j = 0; j < view::kFadeEntries; ++j) {
    expect_dac_entry(j, 0, 0, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(fader.current_palette[j][c], 0);
  }
  EXPECT_EQ(con::machine.dac.rgb[64][0], 33);

  view::FADE_IN(0);
  for (int j = 0; j < view::kFadeEntries; ++j) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(con::machine.dac.rgb[j][c], fader.target_palette[j][c]) << j << "/" << c;
    }
  }
}

// Every component moves one unit a step on its own: {steps of the fade, probe entry after}.
struct StepCase {
  int steps;
  int r, g, b;
};

TEST_F(FaderTest, FadeInRaisesEachComponentToItsGoalAndHoldsIt) {
  const StepCase cases[] = {{1, 1, 1, 1},    {19, 19, 19, 1}, {20, 20, 20, 1}, {21, 20, 21, 1},
                            {62, 20, 62, 1}, {63, 20, 63, 1}, {64, 20, 63, 1}};
  for (const StepCase& c : cases) {
    restart();
    view::PALETTE_SAVE();
    view::FADE_OUT(0);
    for (int s = 0; s < c.steps; ++s) view::fade_in_step();
    SCOPED_TRACE(c.steps);
    expect_dac_entry(kProbe, c.r, c.g, c.b);
  }
}

TEST_F(FaderTest, FadeOutLowersEachComponentToZeroAndHoldsIt) {
  const StepCase cases[] = {{1, 19, 62, 0}, {20, 0, 43, 0}, {63, 0, 0, 0}};
  for (const StepCase& c : cases) {
    restart();
    view::PALETTE_SAVE();
    for (int s = 0; s < c.steps; ++s) view::fade_out_step();
    SCOPED_TRACE(c.steps);
    expect_dac_entry(kProbe, c.r, c.g, c.b);
  }
}

TEST_F(FaderTest, EveryStepWritesEveryEntryEvenUnchanged) {
  view::PALETTE_SAVE();
  con::machine.dac.rgb[9][0] = 1;  // behind the fader's back
  con::machine.dac.rgb[63][2] = 2;
  view::fade_in_step();  // changes nothing in current_palette
  expect_dac_entry(9, fader.target_palette[9][0], fader.target_palette[9][1],
                   fader.target_palette[9][2]);
  expect_dac_entry(63, fader.target_palette[63][0], fader.target_palette[63][1],
                   fader.target_palette[63][2]);
}

// A display that keeps the last goal the machine named while a fade ran.
class GoalWatcher final : public con::Display {
 public:
  bool open(const con::Machine&, std::string&) override { return true; }
  void present(const con::Machine& m) override {
    if (!m.dac_goal.set) return;
    seen = true;
    std::memcpy(goal, m.dac_goal.rgb, sizeof goal);
  }
  void poll_input(con::Machine&, std::uint64_t) override {}
  void close(const con::Machine&) override {}
  bool seen = false;
  std::uint8_t goal[256][3] = {};
};

// While a fade runs the machine names the colours it will leave, exactly: a component above
// its target stays where it is in a fade in. Once the fade has ended no goal is named.
TEST_F(FaderTest, AFadeNamesTheColoursItEndsWith) {
  view::PALETTE_SAVE();
  fader.current_palette[kProbe][0] = 30;  // above the target's 20
  fader.current_palette[kProbe][1] = 0;
  for (const bool in : {true, false}) {
    SCOPED_TRACE(in ? "in" : "out");
    GoalWatcher watcher;
    con::machine.display = &watcher;
    in ? view::FADE_IN(1) : view::FADE_OUT(1);
    con::machine.display = nullptr;
    ASSERT_TRUE(watcher.seen);
    EXPECT_FALSE(con::machine.dac_goal.set);
    EXPECT_EQ(std::memcmp(watcher.goal, con::machine.dac.rgb, sizeof watcher.goal), 0);
  }
  expect_dac_entry(64, 33, 0, 0);  // outside the faded range, named as it is
}

// A fade is 64 waits of the delay plus two retrace waits for each of 64 entries in each of 64
// steps. One wait for a blanking interval takes a scan line (1/31469 s) inside the picture,
// longer when it meets the vertical blank (49 of the 449 lines of a frame): on average from
// one line to 449/401 of a line, depending on where the delays fall. One wait too few or too
// many per entry lies far outside that. Negative delays do not wait.
TEST_F(FaderTest, FadeTakesItsDelaysAndTwoRetraceWaitsPerEntry) {
  struct DelayCase {
    std::int16_t delay;
    std::uint64_t delay_us;
  };
  const DelayCase cases[] = {{10, 640000}, {0, 0}, {-1, 0}, {-32768, 0}, {1, 64000}};
  constexpr double kLineUs = 1e6 / 31469.0;
  constexpr double kShortest = kLineUs - 0.5;
  constexpr double kLongest = kLineUs * 449.0 / 401.0 + 1.0;
  view::PALETTE_SAVE();
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.delay);
    std::uint64_t start = now();
    view::FADE_OUT(c.delay);
    const std::uint64_t out_us = now() - start;
    start = now();
    view::FADE_IN(c.delay);
    const std::uint64_t in_us = now() - start;
    for (std::uint64_t us : {out_us, in_us}) {
      ASSERT_GE(us, c.delay_us);
      const double per_wait = static_cast<double>(us - c.delay_us) / 8192.0;
      EXPECT_GE(per_wait, kShortest) << us;
      EXPECT_LE(per_wait, kLongest) << us;
    }
  }
}

}  // namespace
