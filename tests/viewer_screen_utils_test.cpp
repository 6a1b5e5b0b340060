// The screen utilities on the machine: keys typed from a script, then what was stored,
// echoed and drawn, and the colours the renderer is left with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/cell.h"
#include "console/conio.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "viewer/renderer.h"
#include "viewer/screen_utils.h"

namespace {

using view::renderer;

class ScreenUtilsTest : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    view::renderer_reset();
  }
  void TearDown() override { con::machine.script = nullptr; }

  void type(const std::string& keys) {
    std::string error;
    ASSERT_TRUE(con::parse_key_script(keys, script_, error)) << error;
    con::machine.script = &script_;
  }
  static std::string row_chars(int row, int column, int n) {
    std::string s;
    for (int c = column; c < column + n; ++c) {
      s += static_cast<char>(con::cell_char(renderer.video[row * con::kColumns + c]));
    }
    return s;
  }
  static std::uint8_t attr(int column, int row) {
    return con::cell_attr(renderer.video[row * con::kColumns + column]);
  }

  con::KeyScript script_;
};

// ---------------------------------------------------------------------------------------------
// INPUT_FIELD: {keys, mode, maximum length, offset, text stored behind the offset, echo}.

struct FieldCase {
  const char* what;
  const char* keys;
  int mode;
  int max_length;
  int offset;
  std::string stored;
  std::string echo;  // the first cells of the row the cursor started on
};

const FieldCase kFieldCases[] = {
    {"digits refuse letters, the limit the rest", "\"1a23\" Enter", 3, 2, 0, "12", "12 "},
    {"digits refuse Esc", "\"5\" Esc \"6\" Enter", 3, 5, 0, "56", "56 "},
    {"upper case", "\"abZ9\" Enter", 1, 10, 0, "ABZ9", "ABZ9 "},
    {"lower case", "\"AbC\" Enter", 2, 10, 0, "abc", "abc "},
    {"Esc is a character in other modes", "\"x\" Esc Enter", 0, 10, 0, "x\x1b", "x\x1b "},
    {"backspace with nothing stored does nothing", "Backspace \"a\" Enter", 0, 5, 0, "a", "a "},
    {"backspace drops the last one", "\"ab\" Backspace Enter", 1, 5, 0, "A", "A  "},
    {"backspace then type again", "\"ab\" Backspace \"c\" Enter", 1, 5, 0, "AC", "AC "},
    {"backspace frees room under the limit", "\"12\" Backspace \"3\" Enter", 3, 2, 0, "13", "13"},
    {"Up arrives as H in upper case", "Up Enter", 1, 5, 0, "H", "H "},
    {"Up arrives as h in lower case", "Up Enter", 2, 5, 0, "h", "h "},
    {"Up refused among digits", "Up \"7\" Enter", 3, 5, 0, "7", "7 "},
    {"codes from 20, not from 32", "code:19 code:20 code:126 code:127 Enter", 0, 5, 0, "\x14~",
     "\x14~ "},
    {"codes 128-255 are negative and ignored", "code:200 code:128 code:255 \"z\" Enter", 4, 5, 0,
     "z", "z "},
    {"Enter at once stores an empty text behind the offset", "Enter", 1, 3, 2, "", "  "},
    {"typed text goes behind the offset", "\"tvk\" Enter", 1, 3, 2, "TVK", "TVK "},
};

TEST_F(ScreenUtilsTest, InputFieldStoresAndEchoes) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    type(c.keys);
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    buffer[0] = '*';
    buffer[1] = '.';
    con::textcolor(14);
    con::gotoxy(5, 3);
    view::INPUT_FIELD(c.max_length, buffer, c.offset, c.mode);
    EXPECT_EQ(std::string(buffer + c.offset), c.stored);
    EXPECT_EQ(buffer[c.offset + c.stored.size() + 1], '#') << "wrote past the end";
    if (c.offset == 2) {
      EXPECT_EQ(std::string(buffer, 2), "*.") << "bytes in front of the offset kept";
    }
    EXPECT_EQ(row_chars(2, 4, static_cast<int>(c.echo.size())), c.echo);
    if (!c.stored.empty()) {
      EXPECT_EQ(attr(4, 2), 14) << "echo in the console colours";
    }
    EXPECT_EQ(script_.next, script_.keys.size()) << "every key read";
  }
}

TEST_F(ScreenUtilsTest, PathDirKeepsThroughTheLastBackslash) {
  const struct {
    const char* path;
    const char* dir;
  } cases[] = {{"D:\\ART\\VIEW.EXE", "D:\\ART\\"},
               {"D:\\VIEW.EXE", "D:\\"},
               {"VIEW.EXE", ""},
               {"\\A\\B\\", "\\A\\B\\"}};
  for (const auto& c : cases) {
    char path[64];
    std::strcpy(path, c.path);
    view::PATH_DIR(path);
    EXPECT_STREQ(path, c.dir) << c.path;
  }
}

TEST_F(ScreenUtilsTest, PutStringRunsOnIntoTheNextRowAndClearRowBlanksOnBlack) {
  renderer.fg_color = 3;
  renderer.bg_color = 1;
  renderer.bright = 8;
  view::PUT_STRING(78, 0, "abc");
  EXPECT_EQ(row_chars(0, 78, 2), "ab");
  EXPECT_EQ(row_chars(1, 0, 1), "c");
  EXPECT_EQ(attr(0, 1), 0x1b);

  view::CLEAR_ROW(0);
  EXPECT_EQ(row_chars(0, 0, 80), std::string(80, ' '));
  EXPECT_EQ(attr(79, 0), 0x0b);
  EXPECT_EQ(renderer.bg_color, 0);
  EXPECT_EQ(row_chars(1, 0, 1), "c");
}

TEST_F(ScreenUtilsTest, SaveAndRestoreCopyTheVisibleRowsOnly) {
  static con::cell saved[50 * con::kColumns];
  renderer.screen_rows = 50;
  for (int i = 0; i < 51 * con::kColumns; ++i) renderer.video[i] = static_cast<con::cell>(i * 7);
  view::SAVE_SCREEN(saved);
  for (int i = 0; i < 51 * con::kColumns; ++i) renderer.video[i] = 0;
  view::RESTORE_SCREEN(saved);
  for (int i = 0; i < 50 * con::kColumns; ++i) ASSERT_EQ(renderer.video[i], i * 7) << i;
  EXPECT_EQ(renderer.video[50 * con::kColumns], 0) << "the row below is not part of the screen";
}

// ---------------------------------------------------------------------------------------------
// PRESS_A_KEY with "   PRESS A KEY   " (17 characters from column 32) in colour 3: the key
// is typed after a pause, and the colours of the text at that moment tell where the sweep
// stood. '.' plain, '+' colour + 8, 'W' white. Steps are 60 ms apart: 11 rightward (i = 3-13),
// then 10 leftward (i = 13-4).

struct SweepCase {
  const char* what;
  unsigned gap_ms;
  const char* colours;
};

const SweepCase kSweepCases[] = {
    {"key already waiting: no sweep at all", 0, "................."},
    {"first step", 20, "..+W+............"},
    {"third step rightward", 130, "....+W+.........."},
    {"last step rightward", 630, "............+W+.."},
    {"third step leftward", 800, ".........++W++..."},
    {"last step leftward", 1230, "..++W++.........."},
    {"and rightward again", 1290, "..+W+............"},
};

TEST_F(ScreenUtilsTest, PressAKeySweepsTheHighlightAtItsPace) {
  const char* text = "   PRESS A KEY   ";
  for (const SweepCase& c : kSweepCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    type("wait:" + std::to_string(c.gap_ms) + " \"x\"");
    renderer.blink = 1;
    renderer.bg_color = 4;
    view::PRESS_A_KEY(24, text, 3);
    EXPECT_EQ(row_chars(24, 32, 17), text);
    std::string colours;
    for (int i = 0; i < 17; ++i) {
      const std::uint8_t a = attr(32 + i, 24);
      colours += a == 3 ? '.' : a == 11 ? '+' : a == 15 ? 'W' : '?';
    }
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(attr(31, 24), 0x07) << "outside the text";
    EXPECT_EQ(attr(49, 24), 0x07) << "outside the text";
    EXPECT_EQ(renderer.fg_color, 3);
    EXPECT_EQ(renderer.bg_color, 0);
    EXPECT_EQ(renderer.blink, 0);
    EXPECT_EQ(renderer.bright, 0);
  }
}

TEST_F(ScreenUtilsTest, PressAKeyWithSixCharactersStaysPlainUntilTheKey) {
  type("wait:5000 \"x\"");
  view::PRESS_A_KEY(3, "ABCDEF", 2);
  EXPECT_EQ(row_chars(3, 37, 6), "ABCDEF");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(attr(37 + i, 3), 2) << i;
  EXPECT_EQ(script_.next, 1u);
  EXPECT_FALSE(con::kbhit());
}

TEST_F(ScreenUtilsTest, PressAKeyTakesOnlyTheLeadingZeroOfAnExtendedKey) {
  type("wait:200 Up");
  view::PRESS_A_KEY(24, "   PRESS A KEY   ", 0);
  ASSERT_TRUE(con::kbhit());
  EXPECT_EQ(con::getch(), 72);
  EXPECT_THROW(con::getch(), con::ProgramExit) << "the key script has ended";
}

}  // namespace
