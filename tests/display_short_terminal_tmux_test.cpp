// Both programs in an 80x24 terminal, the size most terminal windows open at: every screen's
// input and status rows show without the user doing anything, and the wheel moves the view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string line(const std::string& capture, int n) {
  return support::capture_line(capture, n);
}

// The first line of a capture holding the text, or -1.
int row_of(const std::string& capture, const std::string& text) {
  std::istringstream in(capture);
  std::string l;
  for (int n = 0; std::getline(in, l); ++n)
    if (l.find(text) != std::string::npos) return n;
  return -1;
}

class ShortTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    dir_ = support::temp_dir("/tmp/tvk-short.");
    ASSERT_FALSE(dir_.empty());
    tmux_.socket = "tvkshort-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    tmux_.kill_server();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts a program in an 80 x rows pane, in the scratch directory.
  bool start(const fs::path& program, const std::string& args = "", int rows = 24) {
    if (!fs::exists(program)) return false;
    support::write_file(dir_ / "run.sh", "cd '" + dir_.string() + "'\nenv COLORTERM=truecolor '" +
                                             program.string() + "' " + args +
                                             "\necho \"DONE $?\"\nsleep 600\n");
    tmux_.run("new-session -d -x 80 -y " + std::to_string(rows) + " 'sh " +
              (dir_ / "run.sh").string() + "'");
    return true;
  }
  std::string screen() const { return tmux_.screen(); }
  std::string pane(const char* format) const {
    std::string s = tmux_.run(std::string("display -p '") + format + "'");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void keys(const std::string& names, std::chrono::milliseconds settle = 200ms) const {
    tmux_.keys(names, settle);
  }
  // The row the cursor is on, when it shows.
  std::string cursor_line() const {
    if (pane("#{cursor_flag}") != "1") return "(cursor hidden)";
    return line(screen(), std::stoi(pane("#{cursor_y}")));
  }

  support::Tmux tmux_;
  fs::path dir_;
};

TEST_F(ShortTerminal, TheViewerIsUsableAt80x24) {
  for (const char* name : {"INFO.TVK", "NEON.TVK"})
    fs::copy_file(fs::path(TVK_SOURCE_DIR) / "art" / name, dir_ / name);
  if (!start(fs::path(TVK_BINARY_DIR) / "viewer" / "tvkview", dir_.string()))
    GTEST_SKIP() << "tvkview not built";

  // The list with both rows of its status bar.
  ASSERT_TRUE(tmux_.wait_for("F5 File Mask", 20)) << screen();
  std::this_thread::sleep_for(1s);  // past the fade-in
  const std::string list = screen();
  EXPECT_EQ(list.find("needs a terminal"), std::string::npos);
  EXPECT_NE(list.find("INFO.TVK"), std::string::npos);
  const int status = row_of(list, "F5 File Mask");
  EXPECT_GE(status, 22) << list;
  EXPECT_EQ(row_of(list, "F1 Help"), status - 1) << list;

  // The wheel (mouse reports are on while rows are hidden) moves the view a row, and back.
  ASSERT_EQ(pane("#{mouse_any_flag}"), "1");
  const char* const kWheelUp = "-H 1b 5b 3c 36 34 3b 31 3b 31 4d";  // ESC [ < 64 ; 1 ; 1 M
  const char* const kWheelDown = "-H 1b 5b 3c 36 35 3b 31 3b 31 4d";
  // At the top the view goes down a row, else up.
  const bool at_top = status == 23;
  keys(at_top ? kWheelDown : kWheelUp);
  const std::string moved = screen();
  EXPECT_EQ(row_of(moved, "F5 File Mask"), at_top ? 22 : 23) << moved;
  EXPECT_NE(line(moved, at_top ? 0 : 23).find(at_top ? "\u25b2" : "\u25bc"), std::string::npos)
      << "the marker of the rows hidden now";
  keys(at_top ? kWheelUp : kWheelDown);
  EXPECT_EQ(screen(), list);

  // A file shown and browsed to its end: its last row on the terminal's last row.
  keys("Enter", 3000ms);
  EXPECT_EQ(screen().find("F5 File Mask"), std::string::npos) << screen();
  keys("End", 500ms);
  EXPECT_NE(line(screen(), 23).find("quasar\u00b7tvk!"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(tmux_.wait_for("F5 File Mask", 10)) << screen();
  std::this_thread::sleep_for(1s);
  EXPECT_GE(row_of(screen(), "F5 File Mask"), 22) << screen();

  // The directory field while typing, with the cursor on it.
  keys("F6", 500ms);
  keys("-l XYZ", 500ms);
  EXPECT_NE(cursor_line().find("F6 Directory [XYZ"), std::string::npos) << screen();
}

TEST_F(ShortTerminal, TheApplicationIsUsableAt80x24) {
  if (!start(fs::path(TVK_BINARY_DIR) / "application" / "tvkapp"))
    GTEST_SKIP() << "tvkapp not built";
  ASSERT_TRUE(tmux_.wait_for("DISTRO SITE", 20)) << screen();
  EXPECT_EQ(screen().find("needs a terminal"), std::string::npos);
  EXPECT_NE(screen().find("ARTIST"), std::string::npos);

  // A question being answered: the answer's row shows with the cursor on it.
  keys("Right Right Right", 150ms);
  keys("Enter");
  ASSERT_TRUE(tmux_.wait_for("abbreviation")) << screen();
  keys("-l Jd");
  EXPECT_NE(cursor_line().find("Jd"), std::string::npos) << screen();
  keys("Enter", 150ms);
  for (const char* a : {"Jo Doe", "Zed", "1975", "555-0101", "555-0102", "1 Road", "Town", "Land",
                        "none", "486-33", "14.4k", "VGA"}) {
    keys(std::string("-l '") + a + "'", 100ms);
    keys("Enter", 150ms);
  }
  for (int i = 0; i < 3; ++i) keys("n", 150ms);
  for (const char* a : {"2 years", "no", "fire"}) {
    keys(std::string("-l '") + a + "'", 100ms);
    keys("Enter", 150ms);
  }
  keys("-l 'a fade'", 150ms);
  EXPECT_NE(cursor_line().find("a fade"), std::string::npos) << screen();
  keys("Enter", 150ms);

  // The essay editor: its help line and the row being typed.
  ASSERT_TRUE(tmux_.wait_for("CTRL")) << screen();
  keys("-l 'Let me in'", 300ms);
  EXPECT_NE(cursor_line().find("Let me in"), std::string::npos) << screen();
  EXPECT_NE(screen().find("CTRL"), std::string::npos) << screen();
  keys("Escape", 500ms);
  ASSERT_TRUE(tmux_.wait_for("DISTRO SITE")) << screen();
  keys("Escape");
  ASSERT_TRUE(tmux_.wait_for("DONE 0", 20)) << screen();
}

// A file taller than the screen in either text mode, on a terminal of 24 or 25 rows: Home
// shows its first row on the terminal's first, End its last row on the terminal's last, and
// the notice comes only below the real limit of 13 rows.
TEST_F(ShortTerminal, HomeAndEndInBothModesAt80x24And80x25) {
  std::string tall;
  for (int i = 1; i <= 120; ++i) tall += "LINE " + std::to_string(i) + (i < 120 ? "\r\n" : "");
  support::write_file(dir_ / "TALL.TVK", tall);
  for (const int rows : {24, 25}) {
    for (const bool fifty : {false, true}) {
      SCOPED_TRACE(std::string("80x") + std::to_string(rows) + (fifty ? ", 50 rows" : ", 25 rows"));
      tmux_.kill_server();
      if (!start(fs::path(TVK_BINARY_DIR) / "viewer" / "tvkview", dir_.string(), rows))
        GTEST_SKIP() << "tvkview not built";
      ASSERT_TRUE(tmux_.wait_for("TALL.TVK", 20)) << screen();
      std::this_thread::sleep_for(1s);  // past the fade-in
      if (fifty) {
        keys("F2", 300ms);
        ASSERT_TRUE(tmux_.wait_for("[80x50]")) << screen();
      }
      keys("Enter");
      ASSERT_TRUE(tmux_.wait_for("LINE 120", 10)) << screen();
      EXPECT_EQ(screen().find("needs a terminal"), std::string::npos);
      keys("Home", 700ms);
      EXPECT_EQ(line(screen(), 0), "LINE 1") << screen();
      keys("Down", 700ms);
      EXPECT_EQ(line(screen(), 0), "LINE 2") << "paging keeps the top\n" << screen();
      keys("End", 700ms);
      EXPECT_EQ(line(screen(), rows - 1), "LINE 120") << screen();
      keys("Up", 700ms);
      EXPECT_EQ(line(screen(), rows - 1), "LINE 119") << screen();

      // The limit the notice names is the one that holds.
      tmux_.run("resize-window -x 80 -y 12");
      EXPECT_TRUE(
          tmux_.wait_for("needs a terminal of at least 80 columns and 13 rows; this "
                         "one has 80x12",
                         5))
          << screen();
      tmux_.run("resize-window -x 80 -y 13");
      EXPECT_TRUE(tmux_.wait_for("LINE", 5)) << screen();
      EXPECT_EQ(screen().find("needs a terminal"), std::string::npos) << screen();
    }
  }
}

}  // namespace
