// The role menu and the driver: images of the roles, the highlight and its keys, selection,
// one application after another, and Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "application/closing_screens.h"
#include "application/globals.h"
#include "application/menu.h"
#include "application/question_engine.h"
#include "console/dos_file.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"

namespace {

using con::machine;
namespace fs = std::filesystem;

// Cells lie row by row, 80 to a row, so column 20 of row 19 is index 19 * 80 + 20 = 1540. Neither
// x nor y is checked against the 80 by 25 screen.
con::cell at(int x, int y) {
  return machine.video.cells[y * 80 + x];
}

// Indexed by role - 1, in the same order as kBars and app::roles; the three must stay in step, or
// a role is compared with another's picture.
const app::RoleImage* const kBoxes[6] = {&app::artn,  &app::musicn, &app::writern,
                                         &app::coden, &app::courn,  &app::siten};
const app::RoleImage* const kBars[6] = {&app::arty,  &app::musicy, &app::writery,
                                        &app::codey, &app::coury,  &app::sitey};

// role counts from 1. Screen rows 20 to 22 are compared with the three image rows. A cell holds
// both character and colour, so a wrong colour alone makes this false.
bool shows(const app::RoleImage& img, int role) {
  const app::Role& r = app::roles[role - 1];
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < r.width; ++i) {
      if (at(r.column + i, 20 + row) != img.row[row][i]) return false;
    }
  }
  return true;
}

// The roles shown as bars; every other role must show as its box.
std::vector<int> bars_shown() {
  std::vector<int> bars;
  for (int role = 1; role <= 6; ++role) {
    if (shows(*kBars[role - 1], role)) {
      bars.push_back(role);
    } else {
      // EXPECT records the failure and goes on, so the caller still gets the full list of bars.
      EXPECT_TRUE(shows(*kBoxes[role - 1], role)) << "role " << role << " is neither";
    }
  }
  return bars;
}

class Menu : public testing::Test {
 protected:
  // The program opens its files in the current directory, so each test moves into an empty one of
  // its own. BARNUM and FILE_EXT are program globals that would otherwise carry over from the test
  // before.
  void SetUp() override {
    con::machine_reset(true);
    app::BARNUM = 1;
    app::FILE_EXT[0] = '\0';
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = fs::path(testing::TempDir()) / ("tvkapp-menu-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Files are closed before FPTR is dropped and the directory deleted. The script pointer is
    // cleared because it points into this fixture, which is about to be destroyed, and the old
    // working directory is restored before the temporary one goes.
    con::dos_close_all();
    app::FPTR = nullptr;
    machine.script = nullptr;
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // Runs the program's driver on the keys and gives back its exit status.
  int run(const std::string& keys) {
    std::string error;
    script_ = con::KeyScript{};
    EXPECT_TRUE(con::parse_key_script(keys, script_, error)) << error;
    machine.script = &script_;
    try {
      app::MAIN();
    } catch (const con::ProgramExit& e) {
      // The status tells how the run ended: the tests below expect 3 when the script runs out of
      // keys and 0 after Esc on the menu.
      return e.status;
    }
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // A directory iterator gives names in no set order; sorting lets the tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_, old_cwd_;
  con::KeyScript script_;
};

TEST_F(Menu, BoxesBarsAndTheMenuScreen) {
  const char* labels[6] = {"ARTIST", "MUSICIAN", "WRITER", "CODER", "COURIER", "DISTRO SITE"};
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(labels[r]);
    const std::string label = labels[r];
    // Two columns on either side of the label: ARTIST has 6 letters, so its image is 10 wide with
    // the text in columns 2 to 7.
    const int w = static_cast<int>(label.size()) + 4;
    EXPECT_EQ(app::roles[r].width, w);
    const app::RoleImage& box = *kBoxes[r];
    const app::RoleImage& bar = *kBars[r];
    for (int i = 0; i < w; ++i) {
      const bool first = i == 0, last = i == w - 1;
      const std::uint8_t top_char = first ? 0xDA : last ? 0xBF : 0xC4;
      // The shading runs in opposite directions on the two edges. At width 10 the top has 0Fh in
      // column 0, 07h in 1 and 2, 08h in the rest; the bottom has 08h in 0 to 6, 07h in 7 and 8,
      // 0Fh in 9.
      const std::uint8_t top_attr = first ? 0x0F : i <= 2 ? 0x07 : 0x08;
      EXPECT_EQ(box.row[0][i], con::make_cell(top_char, top_attr)) << i;
      const std::uint8_t mid_char = first || last         ? 0xB3
                                    : i >= 2 && i < w - 2 ? static_cast<std::uint8_t>(label[i - 2])
                                                          : ' ';
      const std::uint8_t mid_attr = first || last || i == 1 ? 0x07 : 0x0F;
      EXPECT_EQ(box.row[1][i], con::make_cell(mid_char, mid_attr)) << i;
      const std::uint8_t bottom_char = first ? 0xC0 : last ? 0xD9 : 0xC4;
      const std::uint8_t bottom_attr = last ? 0x0F : i >= w - 3 ? 0x07 : 0x08;
      EXPECT_EQ(box.row[2][i], con::make_cell(bottom_char, bottom_attr)) << i;

      EXPECT_EQ(bar.row[0][i], con::make_cell(0xDC, 0x0F)) << i;
      const std::uint8_t bar_char =
          i >= 2 && i < w - 2 ? static_cast<std::uint8_t>(label[i - 2]) : ' ';
      EXPECT_EQ(bar.row[1][i], con::make_cell(bar_char, i < 2 ? 0x7F : 0x70)) << i;
      EXPECT_EQ(bar.row[2][i], con::make_cell(0xDF, 0x08)) << i;
    }
  }

  // The screen is filled with a mark in an odd colour first, so a cell that DRAW_MAIN fails to
  // write in the compared areas shows up as a mismatch.
  for (int i = 0; i < 80 * 25; ++i) machine.video.cells[i] = con::make_cell('#', 0x1E);
  app::DRAW_MAIN();
  // Drawing the menu alone highlights nothing: all six roles must be boxes.
  EXPECT_EQ(bars_shown(), std::vector<int>{});
  const std::string title = "A P P L i C A T i O N  G E N E R A T O R";
  for (int x = 20; x < 60; ++x) {
    EXPECT_EQ(at(x, 19), con::make_cell(static_cast<std::uint8_t>(title[x - 20]), 0x0F)) << x;
  }
  int drawn = 0;
  // Rows 0 to 18 only, so the title in row 19 adds nothing to the count.
  for (int i = 0; i < 19 * 80; ++i) drawn += con::cell_char(machine.video.cells[i]) != ' ';
  EXPECT_GT(drawn, 300);  // the logo
  for (int x = 66; x < 70; ++x) EXPECT_NE(con::cell_char(at(x, 19)), ' ') << x;
  for (int i = 23 * 80; i < 25 * 80; ++i) {
    ASSERT_EQ(machine.video.cells[i], con::make_cell(' ', 0x07)) << i;
  }
}

TEST_F(Menu, ArrowsMoveTheHighlightAroundAndEveryOtherKeyRings) {
  const struct {
    std::string keys;
    int role;
    unsigned bells;
  } cases[] = {
      {"", 1, 0},
      {"Right", 2, 0},
      {"Right Right", 3, 0},
      {"Right Right Right", 4, 0},
      {"Right Right Right Right", 5, 0},
      {"Right Right Right Right Right", 6, 0},
      {"Right Right Right Right Right Right", 1, 0},  // DISTRO SITE on to ARTIST
      {"Left", 6, 0},                                 // ARTIST back to DISTRO SITE
      {"Left Left", 5, 0},
      {"Right Right Left", 2, 0},
      {"Up Down PgUp PgDn Home End F1 Del Ins", 1, 9},
      {"\"K\" \"M\" \"k\" \"m\"", 1, 4},  // letters, not arrows
      {"Right Ctrl-C", 2, 1},             // Ctrl-C does not end the program
      {"Tab Backspace \"a\" code:200 code:3", 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case starts afresh, since the bells are counted per case and the highlight would
    // otherwise stay where the last case left it.
    con::machine_reset(true);
    app::BARNUM = 1;
    EXPECT_EQ(run(c.keys), 3);  // still on the menu when the keys ran out
    EXPECT_EQ(app::BARNUM, c.role);
    EXPECT_EQ(bars_shown(), std::vector<int>{c.role});
    EXPECT_EQ(machine.bells, c.bells);
    // The picture is compared down to row 19 only; the roles below it differ with the highlight
    // and are checked by bars_shown.
    for (int i = 0; i < 20 * 80; ++i) ASSERT_EQ(machine.video.cells[i], app::mainm[i]) << i;
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(Menu, EnterAndSpaceSelectTheHighlightedRole) {
  const char* suffixes[6] = {"-art.app",  "-comp.app", "-lit.app",
                             "-code.app", "-cour.app", "-site.app"};
  for (int role = 1; role <= 6; ++role) {
    for (const char* key : {"Enter", "Space"}) {
      SCOPED_TRACE(std::to_string(role) + " " + key);
      con::machine_reset(true);
      app::BARNUM = 1;
      std::string keys;
      // The highlight starts on role 1, so role 3 takes two Rights.
      for (int i = 1; i < role; ++i) keys += "Right ";
      EXPECT_EQ(run(keys + key), 3);  // asking for the abbreviation when the keys ran out
      EXPECT_STREQ(app::FILE_EXT, suffixes[role - 1]);
      // 720 cells are the top 9 rows of the screen.
      for (int i = 0; i < 720; ++i) ASSERT_EQ(machine.video.cells[i], app::question_scr[i]);
    }
  }
}

TEST_F(Menu, AfterEachApplicationTheMenuComesBackWithTheSameRole) {
  // "n" and Enter answer every question (and move down in the essay); Esc abandons the essay.
  std::string answers;
  // 80 rounds are far more than the questions use up; the surplus goes into the essay, which Esc
  // then leaves.
  for (int i = 0; i < 80; ++i) answers += "\"n\" Enter ";  // a text answer, or N and an empty one
  const std::string writer = "Right Right Enter \"jd\" Enter " + answers + "Esc ";
  // One Right is enough only because this follows the writer's application in the same run, with
  // the highlight still on role 3.
  const std::string coder = "Right Space \"jd\" Enter " + answers + "Esc ";
  // Status 3 here means the menu was waiting for another key, not that the program had ended by
  // itself.
  EXPECT_EQ(run(writer), 3);
  EXPECT_EQ(files(), std::vector<std::string>{"jd-lit.app"});
  EXPECT_EQ(app::FPTR, nullptr);
  EXPECT_EQ(bars_shown(), std::vector<int>{3});
  for (int i = 0; i < 20 * 80; ++i) ASSERT_EQ(machine.video.cells[i], app::mainm[i]) << i;

  con::machine_reset(true);
  app::BARNUM = 1;
  // The writer applies again with the same letters; with the old file still there, the new one
  // would be named jd2-lit.app.
  fs::remove(dir_ / "jd-lit.app");
  EXPECT_EQ(run(writer + coder), 3);
  EXPECT_EQ(files(), (std::vector<std::string>{"jd-code.app", "jd-lit.app"}));
  EXPECT_EQ(bars_shown(), std::vector<int>{4});
}

TEST_F(Menu, EscBeforeAnyApplicationSaysGoodbyeAndCreatesNoFile) {
  EXPECT_EQ(run("Esc"), 0);
  EXPECT_TRUE(files().empty());
  // The goodbye picture is compared for rows 0 to 17; the cursor must end below it, at the start
  // of row 22.
  for (int i = 0; i < 18 * 80; ++i) ASSERT_EQ(machine.video.cells[i], app::bye_bye[i]) << i;
  EXPECT_EQ(machine.video.cursor_x, 0);
  EXPECT_EQ(machine.video.cursor_y, 22);
}

}  // namespace
