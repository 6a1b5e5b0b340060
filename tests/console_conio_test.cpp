// The console library as the programs rely on it: text modes, rectangles, cprintf, standard
// output, line input, keys and rand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "console/conio.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/ports.h"

namespace {

using con::machine;

class Conio : public testing::Test {
 protected:
  void SetUp() override { con::machine_reset(true); }

  void script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    machine.script = &script_;
  }

  static con::cell at(int x, int y) { return machine.video.cells[y * 80 + x]; }
  static std::string row_text(int y, int from, int n) {
    std::string s;
    for (int x = from; x < from + n; ++x) s += static_cast<char>(con::cell_char(at(x, y)));
    return s;
  }

  con::KeyScript script_;
};

TEST_F(Conio, TextModeSwitches) {
  machine.video.cells[5] = con::make_cell('X', 0x1e);
  con::outportb(0x3c8, 1);
  for (int i = 0; i < 3; ++i) con::outportb(0x3c9, 9);

  con::textmode(con::C80);  // already 80x25: no clear, no colour reload
  EXPECT_EQ(at(5, 0), con::make_cell('X', 0x1e));
  EXPECT_EQ(machine.dac.rgb[1][2], 9);

  con::textmode(con::C4350);  // 50 rows by the font alone: memory and colours stay
  EXPECT_EQ(machine.video.rows, 50);
  EXPECT_EQ(at(5, 0), con::make_cell('X', 0x1e));
  EXPECT_EQ(machine.dac.rgb[1][2], 9);

  con::textmode(con::C80);  // from 50 rows: a real mode set
  EXPECT_EQ(machine.video.rows, 25);
  EXPECT_EQ(at(5, 0), con::make_cell(' ', 0x07));
  EXPECT_EQ(machine.dac.rgb[1][2], 0x2a);
}

TEST_F(Conio, RectanglesAreInclusiveAndOneBased) {
  for (int i = 0; i < 80 * 25; ++i)
    machine.video.cells[i] = con::make_cell(static_cast<std::uint8_t>('a' + i % 26), 7);
  con::cell block[3 * 2];
  ASSERT_EQ(con::gettext(2, 3, 4, 4, block), 1);
  EXPECT_EQ(con::cell_char(block[0]), 'a' + (2 * 80 + 1) % 26);
  EXPECT_EQ(con::cell_char(block[5]), 'a' + (3 * 80 + 3) % 26);
  ASSERT_EQ(con::puttext(78, 24, 80, 25, block), 1);
  EXPECT_EQ(at(77, 23), block[0]);
  EXPECT_EQ(at(79, 24), block[5]);
  EXPECT_EQ(con::gettext(1, 1, 81, 1, block), 0);  // outside the screen: refused
  EXPECT_EQ(con::puttext(1, 25, 1, 26, block), 0);
}

TEST_F(Conio, CprintfWritesInTheTextColoursAndScrollsAtTheBottom) {
  con::textcolor(9);
  con::textbackground(0);
  con::gotoxy(4, 16);
  con::cprintf("%-12s %4dk", "A.TVK", 1234);
  EXPECT_EQ(row_text(15, 3, 18), "A.TVK        1234k");
  EXPECT_EQ(con::cell_attr(at(3, 15)), 9);
  EXPECT_EQ(con::wherex(), 22);
  con::gotoxy(80, 25);
  con::cprintf("xy");
  EXPECT_EQ(con::cell_char(at(79, 23)), 'x');
  EXPECT_EQ(con::cell_char(at(0, 24)), 'y');
}

TEST_F(Conio, StandardOutputKeepsTheCellColour) {
  machine.video.cells[0] = con::make_cell('a', 0x4e);
  machine.video.cells[1] = con::make_cell('b', 0x1f);
  con::gotoxy(1, 1);
  con::stdout_write("XY\a\bZ");
  EXPECT_EQ(at(0, 0), con::make_cell('X', 0x4e));
  EXPECT_EQ(at(1, 0), con::make_cell('Z', 0x1f));
  EXPECT_EQ(machine.bells, 1u);
  EXPECT_EQ(machine.video.cursor_x, 2);
}

TEST_F(Conio, LineInputEditsAndEchoes) {
  script("\"abc\" Backspace \"d\" Left \"e\" Enter");
  con::gotoxy(21, 16);
  char buf[40];
  con::read_line(buf, sizeof buf);
  EXPECT_STREQ(buf, "abde");
  EXPECT_EQ(row_text(15, 20, 6), "abde  ");
}

TEST_F(Conio, LineInputEscClearsAndTheLimitRings) {
  script("\"xyz\" Esc \"12345\" Enter");
  char buf[4];
  con::read_line(buf, sizeof buf);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(machine.bells, 2u);
  EXPECT_EQ(row_text(0, 0, 5), "123  ");
}

// DOS line input keeps a Tab; other control codes are not stored.
TEST_F(Conio, LineInputKeepsTabAndDropsOtherControlCodes) {
  script("\"a\" Tab Ctrl-A \"b\" Enter");
  char buf[8];
  con::read_line(buf, sizeof buf);
  EXPECT_STREQ(buf, "a\tb");
  EXPECT_EQ(row_text(0, 0, 4), "a b ");
}

TEST_F(Conio, LineInputWithAMaskEchoesItForEveryCharacter) {
  script("\"pw\" Backspace \"x\" Enter");
  char buf[8];
  con::read_line(buf, sizeof buf, '*');
  EXPECT_STREQ(buf, "px");
  EXPECT_EQ(row_text(0, 0, 3), "** ");
}

TEST_F(Conio, LineInputCtrlCEndsTheProgram) {
  script("\"ab\" Ctrl-C");
  char buf[8];
  try {
    con::read_line(buf, sizeof buf);
    FAIL() << "Ctrl-C must end the program";
  } catch (const con::ProgramExit& e) {
    EXPECT_EQ(e.status, 130);
  }
}

TEST_F(Conio, ExtendedKeysComeAsZeroThenScanCode) {
  script("F1 F10 Ctrl-Home Ctrl-End Del \"A\" Ctrl-Z code:200");
  const int expected[] = {0, 59, 0, 68, 0, 119, 0, 117, 0, 83, 'A', 26, 200};
  for (int code : expected) EXPECT_EQ(con::getch(), code);
}

TEST_F(Conio, KbhitSeesAKeyOnlyOnceItWasTyped) {
  script("wait:50 \"k\"");
  EXPECT_EQ(con::kbhit(), 0);
  con::delay(49);
  EXPECT_EQ(con::kbhit(), 0);
  con::delay(1);
  EXPECT_NE(con::kbhit(), 0);
  EXPECT_NE(con::kbhit(), 0);  // consumes nothing
  EXPECT_EQ(con::getch(), 'k');
}

// A program busy drawing takes only an Esc out of the keys: the others wait in their order,
// an extended key's scan code 27 is no Esc, and of a script only a due Esc is typed.
TEST_F(Conio, TakeKeyTakesOneCodeAndLeavesTheOthers) {
  const std::uint8_t typed[][2] = {{'a', 0}, {0, 27}, {27, 0}, {'b', 0}, {27, 0}};
  for (const auto& k : typed) con::machine_type_key(machine, k, k[0] == 0 ? 2 : 1);
  EXPECT_TRUE(con::take_key(27));
  for (const int code : {int{'a'}, 0, 27, int{'b'}, 27}) EXPECT_EQ(con::getch(), code);
  EXPECT_FALSE(con::take_key(27));

  script("wait:10 \"x\" wait:10 Esc");
  con::delay(20);
  EXPECT_FALSE(con::take_key(27));
  EXPECT_TRUE(con::keyboard_empty(machine.keyboard)) << "x is not typed";
  EXPECT_EQ(con::getch(), 'x');
  con::delay(10);
  EXPECT_TRUE(con::take_key(27));
  EXPECT_TRUE(con::keyboard_empty(machine.keyboard));
}

TEST_F(Conio, RandStaysInRange) {
  con::srand(1234);
  int max = 0;
  for (int i = 0; i < 10000; ++i) {
    const int r = con::rand();
    ASSERT_GE(r, 0);
    max = std::max(max, r);
  }
  EXPECT_LE(max, 32767);
  EXPECT_GT(max, 32000);
}

}  // namespace
