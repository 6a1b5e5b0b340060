// The opening credits, the thank-you and send-to screens and the goodbye screen.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "application/closing_screens.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "console/conio.h"
#include "console/display.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"

namespace {

using con::machine;

con::cell at(int x, int y) {
  return machine.video.cells[y * 80 + x];
}

// The characters of row y from column x0 to x1, as they stand.
std::string row_text(int y, int x0 = 0, int x1 = 79) {
  std::string s;
  for (int x = x0; x <= x1; ++x) s += static_cast<char>(con::cell_char(at(x, y)));
  return s;
}

// Row y holds text from column x, spaces around it.
void expect_row(int y, int x, const std::string& text) {
  std::string want(80, ' ');
  want.replace(static_cast<std::size_t>(x), text.size(), text);
  EXPECT_EQ(row_text(y), want) << "row " << y;
}

// Keeps the text of the rows it watches in every frame the machine shows.
class TextRecorder : public con::Display {
 public:
  bool open(const con::Machine&, std::string&) override { return true; }
  void present(const con::Machine&) override {
    for (int y = 0; y < 25; ++y) seen.insert(std::to_string(y) + ":" + row_text(y));
  }
  void poll_input(con::Machine&, std::uint64_t) override {}
  void close(const con::Machine&) override {}
  bool showed(int y, int x, const std::string& text) const {
    std::string row(80, ' ');
    row.replace(static_cast<std::size_t>(x), text.size(), text);
    return seen.count(std::to_string(y) + ":" + row) > 0;
  }
  std::set<std::string> seen;
};

class ClosingScreens : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    app::BARNUM = 1;
  }
  void TearDown() override {
    machine.script = nullptr;
    machine.display = nullptr;
    app::send_to_settings = {};
  }
  void script(const std::string& text) {
    std::string error;
    script_ = con::KeyScript{};
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    machine.script = &script_;
  }
  con::KeyScript script_;
};

TEST_F(ClosingScreens, StartingCreditsEndWithBothArtCreditsInDarkGrey) {
  TextRecorder recorder;
  machine.display = &recorder;
  app::STARTING_CREDITS();
  machine.display = nullptr;

  const std::string coder = "Coded by Crysoph and Nyxe [Tavolk]";
  const std::string artist = "Ansi by Vorlac [Tavolk]";
  const int artist_x = (80 - static_cast<int>(artist.size())) / 2;
  EXPECT_TRUE(recorder.showed(12, (80 - static_cast<int>(coder.size())) / 2, coder));
  expect_row(12, artist_x, artist);
  expect_row(13, artist_x + 8, "and Nyxe [Tavolk]");  // under the artist's name
  for (int y = 12; y <= 13; ++y) {
    for (int x = 0; x < 80; ++x) ASSERT_EQ(con::cell_attr(at(x, y)), 0x08) << x << "," << y;
  }
  for (int y : {0, 11, 14, 24}) expect_row(y, 0, "");
}

TEST_F(ClosingScreens, FinishAppAsksForAPortfolioExceptFromCouriersAndSites) {
  const std::string end2 =
      "In order to get a better idea of your abilities, we require you to include";
  const std::string end3 = "with this application a portfolio of your work.";
  const std::string end4 = "Please send your complete application to:";
  app::send_to_settings = {"Cinder Vault", "1-416-555-0173", "tavolk apply", "cinders93"};
  for (int role = 1; role <= 6; ++role) {
    SCOPED_TRACE("role " + std::to_string(role));
    con::machine_reset(true);
    app::BARNUM = role;
    script("Space");
    app::QUESTION_SCREEN();
    app::CURSOR_AT(75, 22);  // where saving the essay leaves it
    TextRecorder recorder;
    machine.display = &recorder;
    const auto start = con::clock_now_us(machine.clock);
    app::FINISH_APP();
    machine.display = nullptr;

    const bool portfolio = role != 5 && role != 6;
    EXPECT_TRUE(recorder.showed(10, 14, "Thank you for completing your application to Tavolk."));
    EXPECT_EQ(recorder.showed(11, 3, end2), portfolio);
    EXPECT_EQ(recorder.showed(12, 16, end3), portfolio);
    // Four sweeps and three pauses, or two sweeps and the pause before the send-to screen.
    const std::uint64_t sweep = 170 * app::kFancyFrameMs, pause = app::kFinishPauseMs;
    EXPECT_EQ(con::clock_now_us(machine.clock) - start,
              1000 * (portfolio ? 4 * sweep + 3 * pause : 2 * sweep + pause));

    for (int i = 0; i < 720; ++i) ASSERT_EQ(machine.video.cells[i], app::question_scr[i]);
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(at(x, 9), con::make_cell(' ', 0x00));
      ASSERT_EQ(at(x, 11), con::make_cell(' ', 0x00));
      ASSERT_EQ(con::cell_attr(at(x, 10)), 0x08);
    }
    expect_row(10, 19, end4);
    std::array<con::cell, 1040> send_to{};
    app::build_send_to(app::send_to_settings, send_to);
    for (int i = 0; i < 1040; ++i) ASSERT_EQ(machine.video.cells[960 + i], send_to[i]) << i;
    EXPECT_EQ(machine.video.cursor_x, 75);
    EXPECT_EQ(machine.video.cursor_y, 22);
    EXPECT_EQ(script_.next, script_.keys.size());  // the key was read
  }
}

TEST_F(ClosingScreens, AnExtendedKeyEndsFinishAppAndLeavesItsScanCode) {
  script("Right");
  app::QUESTION_SCREEN();
  app::FINISH_APP();
  EXPECT_EQ(con::getch(), 77);
}

TEST_F(ClosingScreens, SendToScreenShowsTheSettingsInTheRightBlock) {
  std::array<con::cell, 1040> img{};
  app::build_send_to({"Cinder Vault", "1-416-555-0173", "tavolk apply", "cinders93"}, img);
  const auto cell = [&](int x, int y) { return img[static_cast<std::size_t>((y - 12) * 80 + x)]; };
  const auto text = [&](int y, int x0, int n) {
    std::string s;
    for (int x = x0; x < x0 + n; ++x) s += static_cast<char>(con::cell_char(cell(x, y)));
    return s;
  };
  EXPECT_EQ(text(13, 50, 30), "         Cinder Vault         ");
  EXPECT_EQ(con::cell_attr(cell(59, 13)), 0x0C);  // light red at its start ...
  EXPECT_EQ(con::cell_attr(cell(64, 13)), 0x04);  // ... red ...
  EXPECT_EQ(con::cell_attr(cell(70, 13)), 0x08);  // ... dark grey at its end
  EXPECT_EQ(text(14, 50, 30), "          Tavolk WHQ          ");
  for (int x = 60; x < 70; ++x) EXPECT_EQ(con::cell_attr(cell(x, 14)), 0x04);
  EXPECT_EQ(text(16, 58, 14),
            "1\xFA"
            "416\xFA"
            "555\xFA"
            "0173");
  for (int x = 58; x < 72; ++x) {
    const bool dot = con::cell_char(cell(x, 16)) == 0xFA;
    EXPECT_EQ(con::cell_attr(cell(x, 16)), dot ? 0x04 : 0x08) << x;
  }
  EXPECT_EQ(text(18, 50, 30), "         Logon using          ");
  EXPECT_EQ(text(19, 50, 30), "    username: tavolk apply    ");
  EXPECT_EQ(text(20, 50, 30), "     password: cinders93      ");
  EXPECT_EQ(con::cell_attr(cell(55, 20)), 0x08);  // the prompt
  EXPECT_EQ(con::cell_attr(cell(65, 20)), 0x0C);  // the value's first letter
  EXPECT_EQ(con::cell_attr(cell(73, 20)), 0x08);  // and its last
  for (int y = 12; y <= 21; ++y) {
    for (int x = 0; x < 50; ++x) {
      const con::cell c = cell(x, y);
      const bool art = x >= 5 && x <= 48;
      if (art) {
        EXPECT_TRUE(con::cell_attr(c) == 0x07 || con::cell_attr(c) == 0x08) << x << "," << y;
      } else {
        EXPECT_EQ(c, con::make_cell(' ', 0x07)) << x << "," << y;
      }
    }
  }
  for (int i = 800; i < 1040; ++i) EXPECT_EQ(img[static_cast<std::size_t>(i)], 0);

  // A value not set is left out and the rest stands.
  app::build_send_to({"Cinder Vault", "", "", ""}, img);
  EXPECT_EQ(text(16, 50, 30), std::string(30, ' '));
  EXPECT_EQ(text(19, 50, 30), "          username:           ");

  // With none set (no settings file found, or an empty one) the box says so.
  app::build_send_to({}, img);
  EXPECT_EQ(text(13, 50, 30), "         no board set         ");
  EXPECT_EQ(text(14, 50, 30), "          Tavolk WHQ          ");
  EXPECT_EQ(text(16, 50, 30), "  no settings in tvkapp.ini   ");
  EXPECT_EQ(con::cell_attr(cell(52, 16)), 0x08);
  EXPECT_EQ(con::cell_attr(cell(67, 16)), 0x04);
  EXPECT_EQ(text(18, 50, 30), "    see man tvkapp, FILES     ");
  EXPECT_EQ(text(19, 50, 30), std::string(30, ' '));
  EXPECT_EQ(text(20, 50, 30), std::string(30, ' '));
}

TEST_F(ClosingScreens, CloseUpLeavesTheGoodbyeScreenWithTheCursorOnRow22) {
  int status = -1;
  try {
    app::CLOSE_UP();
  } catch (const con::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 0);
  for (int i = 0; i < 1600; ++i) ASSERT_EQ(machine.video.cells[i], app::bye_bye[i]) << i;
  EXPECT_NE(row_text(18, 62, 79).find("Vorlac"), std::string::npos);
  expect_row(20, 27, "thank you for applying!");
  for (int x = 0; x < 80; ++x) ASSERT_EQ(con::cell_attr(at(x, 20)), 0x08);
  for (int y = 21; y < 25; ++y) expect_row(y, 0, "");
  EXPECT_EQ(machine.video.cursor_x, 0);
  EXPECT_EQ(machine.video.cursor_y, 22);
  EXPECT_EQ(machine.video.rows, 25);
}

}  // namespace
