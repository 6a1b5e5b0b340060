// Showing a file on the machine: files written to a scratch directory, keys from a script,
// then the screen, the scrollback store and the state the viewer is left in. When the
// script runs out inside the browse or the prompt, the display stops there and the screen
// can be looked at as the user saw it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/cell.h"
#include "console/clock.h"
#include "console/conio.h"
#include "console/display.h"
#include "console/dos_file.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/video_memory.h"
#include "tests/support/corpus.h"
#include "tests/support/files.h"
#include "tests/support/viewer_start.h"
#include "viewer/fader.h"
#include "viewer/file_display.h"
#include "viewer/renderer.h"

namespace {

namespace fs = std::filesystem;
using view::renderer;

constexpr int kListCells = 25 * con::kColumns;

class FileDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    support::start_viewer();
    con::machine.text_attr = 0x09;  // the list leaves light blue on black for clears
    con::_setcursortype(con::_NOCURSOR);
    for (int i = 0; i < kListCells; ++i) {
      list_[i] = con::make_cell(static_cast<std::uint8_t>('A' + i % 26),
                                static_cast<std::uint8_t>(1 + i % 127));
      renderer.video[i] = list_[i];
    }
    keys("");
    if (dir_.empty()) {
      dir_ = support::temp_dir("/tmp/viewer_file_display_test.");
      ASSERT_FALSE(dir_.empty());
    }
  }
  void TearDown() override {
    con::machine.script = nullptr;
    con::dos_close_all();
    fs::remove_all(dir_);
  }

  std::string write_file(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    support::write_file(path, bytes);
    return path;
  }
  void keys(const std::string& text) {
    script_ = {};
    std::string error;
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    con::machine.script = &script_;
  }
  // true when VIEW_FILE returned, false when the key script ran out inside it.
  static bool show(const std::string& path, int mode) {
    try {
      view::VIEW_FILE(path.c_str(), mode);
    } catch (const con::ProgramExit& e) {
      EXPECT_EQ(e.status, 3);
      return false;
    }
    return true;
  }
  static std::string cells_text(const con::cell* row) {
    std::string s;
    for (int c = 0; c < con::kColumns; ++c) {
      const std::uint8_t ch = con::cell_char(row[c]);
      s += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static std::string row_text(int row) { return cells_text(renderer.video + row * con::kColumns); }
  static std::string store_text(int row) { return cells_text(view::scrollback_store[row]); }
  // The picture row shown in screen row 0 ("ROW nnn"), or -1.
  static int top_shown() {
    int n = -1;
    return std::sscanf(row_text(0).c_str(), "ROW %d", &n) == 1 ? n : -1;
  }
  void expect_list_back() const {
    EXPECT_EQ(con::machine.video.rows, 25);
    EXPECT_EQ(renderer.screen_rows, 25);
    EXPECT_EQ(con::machine.video.cursor_shape, con::CursorShape::hidden);
    for (int i = 0; i < kListCells; ++i) ASSERT_EQ(renderer.video[i], list_[i]) << "cell " << i;
    for (int j = 0; j < view::kFadeEntries; ++j) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(con::machine.dac.rgb[j][c], view::fader.target_palette[j][c]) << j;
      }
    }
  }

  con::cell list_[kListCells];
  fs::path dir_;
  con::KeyScript script_;
};

// A picture of n rows, each saying which one it is.
std::string picture(int n) {
  std::string s;
  char line[16];
  for (int r = 0; r < n; ++r) {
    std::snprintf(line, sizeof line, "ROW %03d\n", r);
    s += line;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Browsing: after the prefix keys and then 1, 2, ... presses of one key, the picture row on
// top of the screen. The bottom row always shows the rows that follow it.

struct Walk {
  const char* what;
  int mode;
  int rows;  // of the picture
  const char* prefix;
  const char* key;
  std::vector<int> tops;
};

const Walk kWalks[] = {
    {"125 rows, PgUp from the end", 25, 125, "", "PgUp", {88, 76, 64, 52, 40, 28, 16, 4, 0, 0}},
    {"125 rows, PgDn from the top",
     25,
     125,
     "Home",
     "PgDn",
     {12, 24, 36, 48, 60, 72, 84, 96, 100, 100}},
    {"125 rows, Up", 25, 125, "", "Up", {99, 98}},
    {"capital H moves up", 25, 125, "", "\"H\"", {99, 98}},
    {"capital I pages up", 25, 125, "", "\"I\"", {88}},
    {"End after Home", 25, 125, "Home", "End", {100, 100}},
    {"Down at the end does nothing", 25, 125, "", "Down", {100}},
    {"other keys do nothing", 25, 125, "Up", "\"x\" Left code:0 Enter", {99}},
    {"keys typed while drawing are dropped", 25, 125, "", "wait:0 PgUp", {100}},
    {"125 rows in 50, PgUp", 50, 125, "", "PgUp", {63, 51, 39, 27, 15, 3, 0}},
    {"125 rows in 50, PgDn", 50, 125, "Home", "PgDn", {12, 24, 36, 48, 60, 72, 75}},
    {"600 rows: the final screen first", 25, 600, "", "", {575}},
    {"600 rows: Up shows the stored rows", 25, 600, "", "Up", {474}},
    {"600 rows: Down stops at 475", 25, 600, "Up", "Down", {475, 475}},
    {"600 rows: End stops at 475", 25, 600, "Up", "End", {475}},
    {"600 rows: Home", 25, 600, "", "Home", {0}},
    {"10 rows: nothing moves", 25, 10, "PgUp PgDn Home End Up", "Down", {0}},
};

TEST_F(FileDisplayTest, BrowseMovesThroughTheStore) {
  for (const Walk& w : kWalks) {
    const std::string path = write_file("PIC.ANS", picture(w.rows));
    for (std::size_t k = 1; k <= w.tops.size(); ++k) {
      SCOPED_TRACE(std::string(w.what) + ", presses: " + std::to_string(k));
      SetUp();
      std::string script = w.prefix;
      for (std::size_t i = 0; i < k; ++i) script += std::string(" ") + w.key;
      keys(script);
      ASSERT_FALSE(show(path, w.mode));
      const int top = w.tops[k - 1];
      EXPECT_EQ(top_shown(), top);
      char bottom[16];
      std::snprintf(bottom, sizeof bottom, "ROW %03d", top + w.mode - 1);
      EXPECT_EQ(row_text(w.mode - 1), top + w.mode - 1 < w.rows ? bottom : "");
      EXPECT_EQ(con::machine.video.rows, w.mode);
    }
  }
}

TEST_F(FileDisplayTest, StoreHoldsThePictureThenTheFinalScreen) {
  const struct {
    int mode, rows, stored;
  } cases[] = {{25, 10, 25}, {25, 125, 125}, {50, 125, 125}, {25, 600, 500}, {50, 520, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows in " + std::to_string(c.mode));
    SetUp();
    const std::string path = write_file("PIC.ANS", picture(c.rows));
    ASSERT_FALSE(show(path, c.mode));
    ASSERT_EQ(renderer.scrollback_rows, c.stored);
    for (int r = 0; r < c.stored; ++r) {
      char text[16];
      std::snprintf(text, sizeof text, "ROW %03d", r);
      ASSERT_EQ(store_text(r), r < c.rows ? text : "") << "store row " << r;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// What a file shows: {bytes, rows of text on the final screen}; every other row is blank.

struct Drawn {
  int first, last;  // rows
  std::string text;
};

struct DrawCase {
  const char* what;
  std::string bytes;
  std::vector<Drawn> rows;
};

const DrawCase kDrawCases[] = {
    {"an end mark keeps the SAUCE record off the screen",
     "HELLO\r\nWORLD\x1aSAUCE00Title of it                        Author\n\nmore",
     {{0, 0, "HELLO"}, {1, 1, "WORLD"}}},
    {"a NUL ends what its piece shows, line feed included",
     std::string("AB\0CD\nEF\nG\n", 11),
     {{0, 0, "ABEF"}, {1, 1, "G"}}},
    {"a line is read in pieces of 1499 bytes; a sequence cut there is text",
     std::string(1497, 'x') + "\x1b[31mY\n",
     {{0, 17, std::string(80, 'x')}, {18, 18, std::string(57, 'x') + "31mY"}}},
    {"a CR anywhere is dropped", "A\rB\r\r\nC\n", {{0, 0, "AB"}, {1, 1, "C"}}},
    {"an empty file", "", {}},
    {"a file that starts with the end mark", "\x1aSAUCE00", {}},
};

TEST_F(FileDisplayTest, DrawsTheTextInFrontOfTheEndMark) {
  for (const DrawCase& c : kDrawCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_FALSE(show(write_file("F.ANS", c.bytes), 25));
    std::vector<std::string> expected(25);
    for (const Drawn& d : c.rows) {
      for (int r = d.first; r <= d.last; ++r) expected[r] = d.text;
    }
    for (int r = 0; r < 25; ++r) EXPECT_EQ(row_text(r), expected[r]) << "row " << r;
    EXPECT_EQ(renderer.scrollback_rows, 25);
    // The clear before drawing used the console's colours: blank cells on black.
    EXPECT_EQ(renderer.video[24 * 80 + 79], con::make_cell(' ', 0x09));
  }
}

TEST_F(FileDisplayTest, CrLfShowsExactlyLikeLf) {
  std::string lf;
  for (int i = 0; i < 40; ++i)
    lf += "\x1b[1;3" + std::to_string(i % 8) + "m\tline " + std::to_string(i) + "\x1b[0m\n\n";
  std::string crlf;
  for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

  std::vector<con::cell> seen[2];
  const std::string texts[2] = {lf, crlf};
  for (int t = 0; t < 2; ++t) {
    SetUp();
    ASSERT_FALSE(show(write_file("F.ANS", texts[t]), 25));
    ASSERT_EQ(renderer.scrollback_rows, 80);
    seen[t].assign(&view::scrollback_store[0][0], &view::scrollback_store[0][0] + 80 * 80);
    seen[t].insert(seen[t].end(), renderer.video, renderer.video + 26 * 80);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(FileDisplayTest, WithScrollbackOffThePromptShowsOnTheLastRow) {
  for (int mode : {25, 50}) {
    SCOPED_TRACE(mode);
    SetUp();
    renderer.scrollback_off = 1;
    ASSERT_FALSE(show(write_file("PIC.ANS", picture(125)), mode));
    EXPECT_EQ(renderer.scrollback_rows, mode) << "only the final screen";
    EXPECT_EQ(store_text(0), mode == 25 ? "ROW 100" : "ROW 075");
    const int row = mode - 1;
    std::string prompt;
    for (int c = 32; c < 49; ++c)
      prompt += static_cast<char>(con::cell_char(renderer.video[row * 80 + c]));
    EXPECT_EQ(prompt, "   PRESS A KEY   ");
    const int colour = con::cell_attr(renderer.video[row * 80 + 32]);
    EXPECT_GE(colour, 0);
    EXPECT_LE(colour, 6);
    for (int c = 32; c < 49; ++c) {
      const int a = con::cell_attr(renderer.video[row * 80 + c]);
      EXPECT_TRUE(a == colour || a == colour + 8 || a == 15) << "column " << c << ": " << a;
    }
  }
}

TEST_F(FileDisplayTest, AnExtendedKeyAtThePromptLeavesItsScanCode) {
  renderer.scrollback_off = 1;
  keys("Up");
  ASSERT_TRUE(show(write_file("PIC.ANS", picture(30)), 25));
  expect_list_back();
  ASSERT_TRUE(con::kbhit());
  EXPECT_EQ(con::getch(), 72);
}

TEST_F(FileDisplayTest, EscReturnsToTheListIn80x25FadedIn) {
  for (int mode : {25, 50}) {
    SCOPED_TRACE(mode);
    SetUp();
    renderer.saved_pos = 7;
    keys("Up Esc");
    ASSERT_TRUE(show(write_file("PIC.ANS", picture(125)), mode));
    expect_list_back();
    EXPECT_EQ(renderer.saved_pos, 0);
    for (int j = 0; j < view::kFadeEntries; ++j) {
      ASSERT_EQ(view::fader.current_palette[j][0], view::fader.target_palette[j][0]);
    }
  }
}

// What a user sees: every frame the machine presents, how bright it is and what it shows.
class RecordingDisplay : public con::Display {
 public:
  struct Frame {
    int rows;
    bool list;  // the list screen is shown
    int level;  // the brightest component of DAC entries 0-63
  };
  explicit RecordingDisplay(const con::cell* list) : list_(list) {}
  bool open(const con::Machine&, std::string&) override { return true; }
  void present(const con::Machine& m) override {
    int level = 0;
    for (int j = 0; j < view::kFadeEntries; ++j) {
      for (int c = 0; c < 3; ++c) level = std::max<int>(level, m.dac.rgb[j][c]);
    }
    const bool list = m.video.rows == 25 && std::equal(list_, list_ + kListCells, m.video.cells);
    frames.push_back({m.video.rows, list, level});
  }
  void poll_input(con::Machine&, std::uint64_t) override {}
  void close(const con::Machine&) override {}

  std::vector<Frame> frames;

 private:
  const con::cell* list_;
};

TEST_F(FileDisplayTest, ThePictureShowsAtOnceAndTheListComesBackFromBlack) {
  for (int mode : {25, 50}) {
    SCOPED_TRACE(mode);
    SetUp();
    RecordingDisplay display(list_);
    con::machine.display = &display;
    keys("Esc");
    ASSERT_TRUE(show(write_file("PIC.ANS", picture(125)), mode));
    con::machine.display = nullptr;

    const auto& f = display.frames;
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.front().rows, mode);
    EXPECT_FALSE(f.front().list);
    EXPECT_EQ(f.front().level, 63) << "the picture at full brightness, no fade-in";
    std::size_t back = 0;
    while (back < f.size() && !f[back].list) ++back;
    ASSERT_LT(back, f.size()) << "the list is never shown";
    for (std::size_t i = 1; i < back; ++i) {
      EXPECT_LE(f[i].level, f[i - 1].level) << "frame " << i << " before the list";
    }
    EXPECT_LE(f[back].level, 2) << "the list must come back dark";
    for (std::size_t i = back + 1; i < f.size(); ++i) {
      EXPECT_TRUE(f[i].list) << "frame " << i;
      EXPECT_GE(f[i].level, f[i - 1].level) << "frame " << i;
    }
  }
}

TEST_F(FileDisplayTest, AFileThatDoesNotOpenChangesNothing) {
  const std::string fifo = (dir_ / "PIPE.ANS").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {(dir_ / "GONE.ANS").string(), dir_.string(), fifo}) {
    SCOPED_TRACE(path);
    keys("Esc");
    const std::uint64_t before = con::clock_now_us(con::machine.clock);
    view::VIEW_FILE(path.c_str(), 50);
    EXPECT_EQ(con::clock_now_us(con::machine.clock), before) << "no fades";
    EXPECT_EQ(script_.next, 0u) << "no key read";
    expect_list_back();
    script_ = {};
  }
}

// Esc while a file is drawn slowly draws the rest at once: screen and store come out as at
// speed 0, and the browse or the prompt then waits, since the Esc was used up. Any other key
// waits for the drawing's end, as before.
struct SlowDrawCase {
  const char* what;
  const char* keys;  // typed 3 s into a drawing that takes 12 s
  int scrollback_off;
  bool finished_at_once;
};

class SlowDrawTest : public FileDisplayTest, public testing::WithParamInterface<SlowDrawCase> {
 protected:
  struct Drawn {
    std::vector<std::string> rows;  // the screen but its last row, where the prompt shows
    std::vector<std::string> store;
    std::uint64_t took_us = 0;
  };
  Drawn draw(const std::string& path, int delay, const char* typed) {
    SetUp();
    renderer.scrollback_off = static_cast<std::int16_t>(GetParam().scrollback_off);
    renderer.output_delay = static_cast<std::int16_t>(delay);
    keys(typed);
    const std::uint64_t start = con::clock_now_us(con::machine.clock);
    EXPECT_FALSE(show(path, 25)) << "the browse or the prompt is left waiting";
    EXPECT_EQ(renderer.output_delay, delay) << "the setting stays";
    Drawn d;
    d.took_us = con::clock_now_us(con::machine.clock) - start;
    for (int r = 0; r < 24; ++r) d.rows.push_back(row_text(r));
    for (int r = 0; r < renderer.scrollback_rows; ++r) d.store.push_back(store_text(r));
    return d;
  }
};

TEST_P(SlowDrawTest, EscFinishesTheDrawingAsAtSpeedZero) {
  std::string art;  // a wait before the first character of every line
  for (int r = 0; r < 60; ++r) {
    char line[40];
    std::snprintf(line, sizeof line, "ROW %03d \x1b[%d;%dmIN COLOUR\x1b[0m\n", r, r % 2,
                  31 + r % 7);
    art += line;
  }
  const std::string path = write_file("SLOW.ANS", art);
  const Drawn fast = draw(path, 0, "");
  const Drawn slow = draw(path, 99, "");
  ASSERT_GT(slow.took_us, 10'000'000u);
  const Drawn pressed = draw(path, 99, GetParam().keys);
  EXPECT_EQ(pressed.rows, fast.rows);
  EXPECT_EQ(pressed.store, fast.store);
  if (GetParam().finished_at_once) {
    EXPECT_LT(pressed.took_us, fast.took_us + 3'200'000u);  // the prompt's 10 s wait included
  } else {
    EXPECT_GE(pressed.took_us, slow.took_us);
  }
}

const SlowDrawCase kSlowDrawCases[] = {
    {"Esc in the browse", "wait:3000 Esc", 0, true},
    {"Esc at the prompt", "wait:3000 Esc", 1, true},
    {"another key in the browse", "wait:3000 Down", 0, false},
};
INSTANTIATE_TEST_SUITE_P(FileDisplay, SlowDrawTest, testing::ValuesIn(kSlowDrawCases),
                         [](const testing::TestParamInfo<SlowDrawCase>& p) {
                           std::string name;
                           for (const char* c = p.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// A file that another program keeps writing to: the display draws what the file held when
// it was opened and comes back. Here the file grows by a line at every frame, and with an
// output delay every character drawn is a frame, so it grows faster than it is drawn.
class GrowingDisplay : public con::Display {
 public:
  explicit GrowingDisplay(std::string path) : path_(std::move(path)) {}
  bool open(const con::Machine&, std::string&) override { return true; }
  void present(const con::Machine&) override {
    if (++frames_ > 20000) return;  // the old fault would otherwise never end
    std::ofstream(path_, std::ios::app) << "GROWING\n";
  }
  void poll_input(con::Machine&, std::uint64_t) override {}
  void close(const con::Machine&) override {}

 private:
  std::string path_;
  int frames_ = 0;
};

TEST_F(FileDisplayTest, AGrowingFileShowsWhatItHeldWhenOpened) {
  const std::string path = write_file("LOG.ANS", picture(10));
  GrowingDisplay display(path);
  con::machine.display = &display;
  renderer.output_delay = 1;
  keys("");
  const bool returned = show(path, 25);
  con::machine.display = nullptr;
  ASSERT_FALSE(returned);  // stopped in the browse, as the key script ran out
  EXPECT_EQ(renderer.scrollback_rows, 25);
  for (int r = 0; r < 25; ++r) {
    char text[16];
    std::snprintf(text, sizeof text, "ROW %03d", r);
    EXPECT_EQ(row_text(r), r < 10 ? text : "") << "row " << r;
  }
}

// Real art made by others, in both modes: browsed to both ends and back out without a fault.
TEST_F(FileDisplayTest, EveryCorpusFileShowsInBothModes) {
  if (const std::string why = support::corpus_missing(); !why.empty()) GTEST_SKIP() << why;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(support::corpus_dir())) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    for (int mode : {25, 50}) {
      SCOPED_TRACE(file.filename().string() + " in " + std::to_string(mode));
      SetUp();
      keys("End Home PgDn PgDn Down Up PgUp End Esc");
      ASSERT_TRUE(show(file.string(), mode));
      expect_list_back();
      EXPECT_GE(renderer.scrollback_rows, mode);
      EXPECT_LE(renderer.scrollback_rows, view::kScrollbackRows);
    }
  }
}

}  // namespace
