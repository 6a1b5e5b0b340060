// The ANSI renderer against video memory and its own state, case by case: bytes in, then the
// cursor, the cells and the colours that must result.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/cell.h"
#include "console/clock.h"
#include "console/conio.h"
#include "console/machine.h"
#include "viewer/renderer.h"

namespace {

using con::cell;
using con::make_cell;
using view::renderer;

constexpr int kNoStart = -1;

class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset();
    view::renderer_reset();
  }

  static void write_all(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) view::ANSI_WRITE(t.c_str());
  }
  static cell at(int index) { return renderer.video[index]; }
  // The characters of a row with trailing blanks cut.
  static std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < con::kColumns; ++c)
      s += static_cast<char>(con::cell_char(at(row * 80 + c)));
    return trimmed(s);
  }
  static std::string stored_text(int row) {
    std::string s;
    for (cell c : view::scrollback_store[row]) s += static_cast<char>(con::cell_char(c));
    return trimmed(s);
  }
  static std::string trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? "" : s.substr(0, end + 1);
  }
};

// Test names from the cases' descriptions.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param) {
  std::string name;
  for (const char* p = param.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

std::string repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

// Screenfuls of distinct letters: row r is filled with 'A' + r % 26.
std::string rows_of_letters(int rows) {
  std::string s;
  for (int r = 0; r < rows; ++r) s += repeat(static_cast<char>('A' + r % 26), 80);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Cursor movement and what shows: {texts, start cursor, cursor afterwards, rows of text}.

struct RowText {
  int row;
  std::string text;  // trailing blanks cut
};

struct MoveCase {
  const char* what;
  std::vector<std::string> texts;  // one ANSI_WRITE each
  int start = kNoStart;            // cursor_pos set before the first text
  int cursor;
  std::vector<RowText> rows = {};
};

const MoveCase kMoveCases[] = {
    {"CUP row;column", {"\x1b[5;10H"}, kNoStart, 329},
    {"CUP row only", {"\x1b[10H"}, kNoStart, 720},
    {"CUP empty row", {"\x1b[;10H"}, kNoStart, 9},
    {"CUP bare goes home", {"\x1b[5;5H\x1b[H"}, kNoStart, 0},
    {"CUP column past 80 runs on", {"\x1b[1;99H"}, kNoStart, 98},
    {"HVP same as CUP", {"\x1b[5;10f"}, kNoStart, 329},
    {"05 rereads its second digit", {"\x1b[05;10H"}, kNoStart, 4 * 80 + 4},
    {"three digits make two numbers", {"\x1b[1;50H\x1b[255D"}, kNoStart, 49 - 25},
    {"more than ten slots still ends the scan",
     {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12Hx"},
     kNoStart,
     2,
     {{0, " x"}}},
    {"CUU", {"\x1b[10;10H\x1b[3A"}, kNoStart, 6 * 80 + 9},
    {"CUU above the top stops on row 0", {"\x1b[2;10H\x1b[3A"}, kNoStart, 9},
    {"CUD n 0 is 1", {"\x1b[0B"}, kNoStart, 80},
    {"CUD", {"\x1b[3B"}, kNoStart, 240},
    {"CUF runs into the next row", {"\x1b[78C\x1b[5C"}, kNoStart, 83},
    {"CUB without scrollback", {"\x1b[1;10H\x1b[4D"}, kNoStart, 5},
    {"CUB past cell 0 stops there", {"x\x1b[3D"}, kNoStart, 0, {{0, "x"}}},
    {"save and restore", {"\x1b[3;3H\x1b[s\x1b[H\x1b[u"}, kNoStart, 162},
    {"saved position carries over calls", {"\x1b[3;3H\x1b[s", "\x1b[H", "\x1b[u"}, kNoStart, 162},
    {"tab on a multiple of 8 stays", {"\t"}, kNoStart, 0},
    {"tab from column 3", {"abc\t"}, kNoStart, 8, {{0, "abc"}}},
    {"tab from column 75", {"\x1b[1;76H\t"}, kNoStart, 80},
    {"line feed mid-row", {"abcde\n"}, kNoStart, 80},
    {"second line feed leaves an empty row",
     {"abcde\n\nx"},
     kNoStart,
     161,
     {{0, "abcde"}, {1, ""}, {2, "x"}}},
    {"80 characters then a line feed",
     {repeat('a', 80) + "\nx"},
     kNoStart,
     161,
     {{1, ""}, {2, "x"}}},
    {"CR LF mid-row is two rows", {"ab\r\n"}, kNoStart, 160},
    {"DECSET 7 shows nothing", {"\x1b[?7hx"}, kNoStart, 1, {{0, "x"}}},
    {"other ? sequence shows its tail", {"\x1b[?7l"}, kNoStart, 2, {{0, "7l"}}},
    {"unknown final = shows its tail", {"\x1b[=5h"}, kNoStart, 2, {{0, "5h"}}},
    {"unknown final consumed", {"\x1b[5Zx"}, kNoStart, 1, {{0, "x"}}},
    {"control byte as final is consumed", {"ab\x1b[\nc"}, kNoStart, 3, {{0, "abc"}}},
    {"ESC without [ is a character", {"\x1bx"}, kNoStart, 2, {{0, "\x1bx"}}},
    {"ESC at the end is a character", {"ab\x1b"}, kNoStart, 3, {{0, "ab\x1b"}}},
    {"sequence cut by the end has no effect", {"ab\x1b[1;3", "1m"}, kNoStart, 4, {{0, "ab1m"}}},
    {"backspace blanks the cell before",
     {"0123456789ABC\x1b[1;11H\bX"},
     kNoStart,
     11,
     {{0, "012345678 XBC"}}},
    {"DEL blanks the cell before",
     {"0123456789ABC\x1b[1;11H\x7fX"},
     kNoStart,
     11,
     {{0, "012345678 XBC"}}},
    {"backspace on cell 0 blanks nothing", {"\bX"}, kNoStart, 1, {{0, "X"}}},
    {"other control bytes are characters", {"\x01\x1a"}, kNoStart, 2, {{0, "\x01\x1a"}}},
    {"bytes 128-255 are characters", {"\xb0\xdb\xff"}, kNoStart, 3, {{0, "\xb0\xdb\xff"}}},
    // Near the end of the 16-bit range the cursor saturates instead of wrapping to row 0,
    // and the scroll check then brings it back one row.
    {"CUF saturates", {"\x1b[10C"}, 65530, 65535 - 80},
    {"CUD saturates", {"\x1b[B"}, 65530, 65535 - 80},
    {"tab saturates", {"\t"}, 65534, 65535 - 80},
    {"line feed saturates", {"\n"}, 65530, 65535 - 80},
    {"character on the last cell", {"XY"}, 65535, 65535 - 159},
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.what;
}

class MoveTest : public RendererTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, CursorAndRows) {
  const MoveCase& c = GetParam();
  if (c.start != kNoStart) renderer.cursor_pos = static_cast<std::uint16_t>(c.start);
  write_all(c.texts);
  EXPECT_EQ(renderer.cursor_pos, c.cursor);
  for (const RowText& r : c.rows) EXPECT_EQ(row_text(r.row), r.text) << "row " << r.row;
  EXPECT_EQ(con::machine.video.rows, 25);  // nothing written past the 65536 cells
}

INSTANTIATE_TEST_SUITE_P(Renderer, MoveTest, testing::ValuesIn(kMoveCases), case_name<MoveCase>);

// ---------------------------------------------------------------------------------------------
// Colours: {texts, attribute of the "X" written last, state afterwards}.

struct ColourCase {
  const char* text;
  std::uint8_t attribute;
  std::int16_t fg, bg, bright, blink;
};

const ColourCase kColourCases[] = {
    {"\x1b[1;31mX", 12, 4, 0, 8, 0},
    {"\x1b[0;1;30mX", 8, 0, 0, 8, 0},
    {"\x1b[5;1;33;44mX", 158, 6, 1, 8, 1},
    {"\x1b[1;31m\x1b[mX", 7, 7, 0, 0, 0},
    {"\x1b[05mX", 135, 7, 0, 0, 1},
    // 100 is read as 10 and 0, and only the 10 is applied.
    {"\x1b[31m\x1b[100mX", 4, 4, 0, 0, 0},
    // One separator counted: 1 and then the empty slot 0 apply, the 5 does not.
    {"\x1b[1;;5mX", 7, 7, 0, 0, 0},
    // Only 0 turns bright and blink off.
    {"\x1b[1;5m\x1b[22;25;39;49mX", 143, 7, 0, 8, 1},
    // Slots past the tenth are ignored.
    {"\x1b[0;0;0;0;0;0;0;0;0;0;1mX", 7, 7, 0, 0, 0},
    {"\x1b[1;1;1;1;1;1;1;1;1;1;1;31mX", 15, 7, 0, 8, 0},
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text));
}

class ColourTest : public RendererTest, public testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, AttributeAndState) {
  const ColourCase& c = GetParam();
  view::ANSI_WRITE(c.text);
  if (std::string(c.text).back() == 'X') {
    EXPECT_EQ(at(renderer.cursor_pos - 1), make_cell('X', c.attribute));
  }
  EXPECT_EQ(renderer.fg_color, c.fg);
  EXPECT_EQ(renderer.bg_color, c.bg);
  EXPECT_EQ(renderer.bright, c.bright);
  EXPECT_EQ(renderer.blink, c.blink);
}

INSTANTIATE_TEST_SUITE_P(Renderer, ColourTest, testing::ValuesIn(kColourCases));

TEST_F(RendererTest, AnsiColoursMapToPcOrder) {
  const std::int16_t pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int a = 0; a < 8; ++a) {
    view::ANSI_WRITE(("\x1b[3" + std::to_string(a) + ";4" + std::to_string(7 - a) + "m").c_str());
    EXPECT_EQ(renderer.fg_color, pc[a]) << a;
    EXPECT_EQ(renderer.bg_color, pc[7 - a]) << a;
  }
}

TEST_F(RendererTest, ColoursCarryOverCalls) {
  view::ANSI_WRITE("\x1b[1;32m");
  view::ANSI_WRITE("X");
  EXPECT_EQ(at(0), make_cell('X', 10));
}

// ---------------------------------------------------------------------------------------------
// Clearing.

TEST_F(RendererTest, EraseLineBlanksTheWholeRowInCurrentColours) {
  view::ANSI_WRITE(("\x1b[2;1H" + repeat('x', 40) + "\x1b[44m\x1b[5K").c_str());
  EXPECT_EQ(renderer.cursor_pos, 80 + 40);
  for (int c = 0; c < 80; ++c) ASSERT_EQ(at(80 + c), make_cell(' ', 0x17)) << c;
  EXPECT_EQ(at(79), make_cell(' ', 7));  // rows around it untouched
  EXPECT_EQ(at(160), make_cell(' ', 7));
}

TEST_F(RendererTest, EraseDisplayOnlyWithTwoAndInTheConsolesColours) {
  for (const char* noop : {"\x1b[J", "\x1b[0J", "\x1b[1J"}) {
    view::ANSI_WRITE("\x1b[Habc");
    view::ANSI_WRITE(noop);
    EXPECT_EQ(row_text(0), "abc") << noop;
    EXPECT_EQ(renderer.cursor_pos, 3) << noop;
  }
  renderer.video[2000] = make_cell('s', 0x4e);  // spill row
  con::textcolor(9);
  view::ANSI_WRITE("\x1b[44mabc\x1b[2J");
  EXPECT_EQ(renderer.cursor_pos, 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(at(i), make_cell(' ', 0x09)) << i;
  EXPECT_EQ(at(2000), make_cell('s', 0x4e));
  EXPECT_EQ(renderer.bg_color, 1);
}

TEST_F(RendererTest, FormFeedClearsButKeepsTheCursor) {
  view::ANSI_WRITE("\x1b[3;1Habc\fX");
  EXPECT_EQ(row_text(2), "   X");
  EXPECT_EQ(renderer.cursor_pos, 164);
}

// ---------------------------------------------------------------------------------------------
// The scroll check and the scrollback store.

struct ScrollCase {
  const char* what;
  std::uint16_t screen_rows;
  std::int16_t scrollback_off;
  std::int16_t rows_held;  // scrollback_rows before
  std::string text;
  int cursor;
  std::int16_t rows_after;
  std::vector<RowText> rows;
  std::string first_stored = "";  // text of the first row stored by this text
};

const ScrollCase kScrollCases[] = {
    {"full screen rests on the spill row",
     25,
     0,
     0,
     rows_of_letters(25),
     2000,
     0,
     {{0, repeat('A', 80)}, {24, repeat('Y', 80)}, {25, ""}}},
    {"one more character scrolls once",
     25,
     0,
     0,
     rows_of_letters(25) + "z",
     1921,
     1,
     {{0, repeat('B', 80)}, {23, repeat('Y', 80)}, {24, "z"}, {25, ""}},
     repeat('A', 80)},
    {"50 rows",
     50,
     0,
     0,
     rows_of_letters(50) + "z",
     3921,
     1,
     {{0, repeat('B', 80)}, {49, "z"}, {50, ""}},
     repeat('A', 80)},
    {"scrollback off still scrolls",
     25,
     1,
     0,
     rows_of_letters(26),
     2000,
     0,
     {{0, repeat('B', 80)}, {24, repeat('Z', 80)}}},
    {"full store keeps its rows",
     25,
     0,
     500,
     rows_of_letters(26),
     2000,
     500,
     {{0, repeat('B', 80)}}},
    {"last free store row", 25, 0, 499, rows_of_letters(26), 2000, 500, {}, repeat('A', 80)},
    // One scroll after the move and one after each step until the cursor is back on the
    // screen; letters written below the spill row on the way never show.
    {"far-down cursor scrolls once per step",
     25,
     0,
     0,
     "top\x1b[30;1Habcde",
     1925,
     5,
     {{0, ""}, {23, ""}, {24, "   de"}, {25, ""}},
     "top"},
    {"line feed on the spill row",
     25,
     0,
     0,
     rows_of_letters(25) + "\n",
     2000,
     1,
     {{0, repeat('B', 80)}, {24, ""}},
     repeat('A', 80)},
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.what;
}

class ScrollTest : public RendererTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, ScreenAndStore) {
  const ScrollCase& c = GetParam();
  renderer.screen_rows = c.screen_rows;
  renderer.scrollback_off = c.scrollback_off;
  renderer.scrollback_rows = c.rows_held;
  view::ANSI_WRITE(c.text.c_str());
  EXPECT_EQ(renderer.cursor_pos, c.cursor);
  EXPECT_EQ(renderer.scrollback_rows, c.rows_after);
  for (const RowText& r : c.rows) EXPECT_EQ(row_text(r.row), r.text) << "row " << r.row;

  if (c.rows_after > c.rows_held) {
    EXPECT_EQ(stored_text(c.rows_held), c.first_stored);
  }
  if (c.rows_held == 500) {
    EXPECT_EQ(stored_text(499), "");  // a full store is left alone
  }
}

INSTANTIATE_TEST_SUITE_P(Renderer, ScrollTest, testing::ValuesIn(kScrollCases),
                         case_name<ScrollCase>);

TEST_F(RendererTest, StoreHoldsTheRowsInOrderAndScrollBlanksTheSpillRow) {
  view::ANSI_WRITE("\x1b[31m");
  view::ANSI_WRITE(rows_of_letters(28).c_str());
  ASSERT_EQ(renderer.scrollback_rows, 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(view::scrollback_store[r][0], make_cell(static_cast<std::uint8_t>('A' + r), 4));
    EXPECT_EQ(view::scrollback_store[r][79], make_cell(static_cast<std::uint8_t>('A' + r), 4));
  }
  for (int col = 0; col < 80; ++col) ASSERT_EQ(at(2000 + col), make_cell(' ', 0)) << col;
}

// Cells written below the spill row in 25 rows stayed in video memory and came into view at
// the first scroll of a later 50-row display, which keeps video memory.
TEST_F(RendererTest, CellsBelowTheSpillRowNeverShowLater) {
  const cell blank = at(4000);
  view::ANSI_WRITE("\x1b[45m\x1b[52;1H\x1b[K\x1b[52;21HX\x1b[52;31H\b\x1b[0m");
  renderer.cursor_pos = 2000;
  view::ANSI_WRITE("\x1b[44m\x1b[K");  // the spill row itself is still written
  EXPECT_EQ(at(2079), make_cell(' ', 0x17));

  renderer.screen_rows = 50;
  renderer.cursor_pos = 4000;
  view::ANSI_WRITE("z");  // scrolls the 50-row spill row into row 49
  EXPECT_EQ(at(3920), make_cell('z', 0x17));
  for (int col = 1; col < con::kColumns; ++col) ASSERT_EQ(at(3920 + col), blank) << col;
}

// ---------------------------------------------------------------------------------------------
// Output delay, on the virtual clock: a wait only before a written character whose index in
// the text is a multiple of 20, counted afresh for every text.

struct DelayCase {
  const char* what;
  std::vector<std::string> texts;
  std::int16_t delay_ms;
  std::uint64_t waited_ms;
};

const DelayCase kDelayCases[] = {
    {"45 characters wait at 0, 20 and 40", {repeat('x', 45)}, 10, 30},
    {"no delay set", {repeat('x', 45)}, 0, 0},
    {"sequence at index 0 does not wait", {"\x1b[m" + repeat('x', 42)}, 10, 20},
    {"line feed at index 20 does not wait", {repeat('x', 20) + "\n" + repeat('x', 24)}, 10, 20},
    {"index 40 inside a sequence", {repeat('x', 38) + "\x1b[1mx"}, 7, 14},
    {"count starts again every text", {repeat('x', 19), repeat('x', 19)}, 10, 20},
};

void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << c.what;
}

class DelayTest : public RendererTest, public testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTest, WaitsOnTheVirtualClock) {
  const DelayCase& c = GetParam();
  ASSERT_TRUE(con::machine.clock.is_virtual);
  renderer.output_delay = c.delay_ms;
  const std::uint64_t start = con::clock_now_us(con::machine.clock);
  write_all(c.texts);
  EXPECT_EQ(con::clock_now_us(con::machine.clock) - start, c.waited_ms * 1000);
}

INSTANTIATE_TEST_SUITE_P(Renderer, DelayTest, testing::ValuesIn(kDelayCases), case_name<DelayCase>);

// ---------------------------------------------------------------------------------------------

TEST_F(RendererTest, PutCellWritesByIndexInCurrentColoursAndLeavesTheCursor) {
  view::ANSI_WRITE("\x1b[1;33;41mab");
  view::PUT_CELL(85, 1, 'x');  // column past 79 lands in the next row
  view::PUT_CELL(0, 30, 'y');  // below the screen: no scroll
  EXPECT_EQ(at(165), make_cell('x', 0x4e));
  EXPECT_EQ(at(2400), make_cell('y', 0x4e));
  EXPECT_EQ(renderer.cursor_pos, 2);
  EXPECT_EQ(row_text(0), "ab");
}

TEST_F(RendererTest, AttributeIsTheSumCutToEightBits) {
  renderer.fg_color = 8;  // dark grey, as other callers set it
  renderer.bright = 8;
  renderer.bg_color = 7;
  renderer.blink = 1;
  view::PUT_CELL(0, 0, 'x');  // 128 + 112 + 8 + 8 = 256
  EXPECT_EQ(at(0), make_cell('x', 0));
}

// Writes that would leave the 65536 cells of video memory are dropped.
TEST_F(RendererTest, NothingIsWrittenOutsideTheCells) {
  constexpr int kGuard = 256;
  constexpr cell kMark = 0xa5a5;
  std::vector<cell> memory(65536 + 2 * kGuard, kMark);
  renderer.video = memory.data() + kGuard;

  renderer.cursor_pos = 65525;  // row 819, of which only 16 cells exist
  view::ANSI_WRITE("\x1b[K");
  renderer.cursor_pos = 65535;
  view::ANSI_WRITE("XYZ\x1b[99B\x1b[99CX\t\n\x1b[99;99HX");
  renderer.cursor_pos = 0;
  view::ANSI_WRITE("\b\x7f\x1b[99D\x1b[99A\b");
  view::PUT_CELL(79, 819, 'p');
  view::PUT_CELL(-1, 0, 'p');
  view::PUT_CELL(0, 65536, 'p');

  // Far below the spill row of the 25-row screen, so dropped.
  EXPECT_EQ(memory[kGuard + 65520], kMark);
  EXPECT_EQ(memory[kGuard + 65535], kMark);
  for (int i = 0; i < kGuard; ++i) {
    ASSERT_EQ(memory[i], kMark) << "before the first cell, " << kGuard - i;
    ASSERT_EQ(memory[kGuard + 65536 + i], kMark) << "after the last cell, " << i;
  }
}

}  // namespace
