// The question screen, its primitives, answer input and the colour sweep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "application/globals.h"
#include "application/question_engine.h"
#include "console/conio.h"
#include "console/display.h"
#include "console/dos_file.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/ports.h"
#include "console/snapshot.h"
#include "tests/support/files.h"

namespace {

using con::machine;

// The "cells" part of a snapshot, one string of 320 hex digits per row.
std::vector<std::string> snapshot_cells(const std::string& snap) {
  // Skips to the line "cells" and collects up to "end". A snapshot without that section gives an
  // empty vector, so the number of rows has to be right before one is indexed.
  std::istringstream in(snap);
  std::string line;
  while (std::getline(in, line) && line != "cells") {
  }
  std::vector<std::string> rows;
  while (std::getline(in, line) && line != "end") rows.push_back(line);
  return rows;
}

// 80 cells as snapshot hex: spaces in 07h with text placed at a column in one attribute.
std::string hex_row(const std::vector<std::pair<int, std::string>>& runs) {
  // A cell is four hex digits, attribute first, so 0720 is a blank in 07h and column 20 starts at
  // digit 80. Each run replaces as many digits as it brings, which keeps the row at 320 digits as
  // long as the run ends by column 79.
  std::string row;
  for (int x = 0; x < 80; ++x) row += "0720";
  for (const auto& [column, cells] : runs) row.replace(column * 4, cells.size(), cells);
  return row;
}

// n cells of one character in the attributes given by letters: L 0Ch, R 04h, D 08h.
std::string pattern_cells(unsigned char ch, const std::string& letters) {
  std::string out;
  char buf[8];
  for (char l : letters) {
    // Any letter other than L or R counts as D, so a typing slip in a pattern turns into dark grey
    // and not into an error.
    const int attr = l == 'L' ? 0x0c : l == 'R' ? 0x04 : 0x08;
    std::snprintf(buf, sizeof buf, "%02x%02x", attr, ch);
    out += buf;
  }
  return out;
}

// Repeats one cell: same_cells(0xFA, 0x08, 40) is "08fa" forty times, the dots of the empty answer
// field.
std::string same_cells(unsigned char ch, int attr, int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x", attr, ch);
  std::string out;
  for (int i = 0; i < n; ++i) out += buf;
  return out;
}

// Forty letters for columns 20 to 59. Pattern B is pattern A with L and D exchanged, so the line
// above the field is light at its ends and dark in the middle, and the line below it the reverse.
const std::string kPatternA = "LLLRLRLRRRDRDRDDDDDDDDDDDDRDRDRRRLRLRLLL";
const std::string kPatternB = "DDDRDRDRRRLRLRLLLLLLLLLLLLRLRLRRRDRDRDDD";
const std::string kBlankRow = hex_row({});
const std::string kAnswerRow = hex_row({{20, same_cells(0xFA, 0x08, 40)}});

// Calls the screen primitives one by one, without the menu or a questionnaire around them. Tests
// that need an application file open it themselves; TearDown closes what is left and clears the
// globals that point at it or at the fixture's script.
class QuestionEngine : public testing::Test {
 protected:
  void SetUp() override { con::machine_reset(true); }
  void TearDown() override {
    con::dos_close_all();
    app::FPTR = nullptr;
    machine.script = nullptr;
  }

  void script(const std::string& text) {
    std::string error;
    script_ = con::KeyScript{};
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    machine.script = &script_;
  }

  // Gives the whole screen a known content, so that cells a primitive should clear and cells it
  // should leave alone can be told apart.
  static void fill_screen(con::cell c) {
    for (int i = 0; i < 80 * 25; ++i) machine.video.cells[i] = c;
  }

  con::KeyScript script_;
};

TEST_F(QuestionEngine, QuestionScreenCellForCell) {
  fill_screen(con::make_cell('#', 0x1e));
  // Bits 4 and 5 of the byte hold the display type, and both set means monochrome. The check at
  // the end expects 21h: those two bits changed to 80x25 colour and bit 0 kept.
  machine.low_memory[con::kEquipmentByte] = 0x31;  // started on a monochrome display
  app::QUESTION_SCREEN();

  const std::string snap = con::snapshot_text(machine);
  const std::vector<std::string> rows = snapshot_cells(snap);
  ASSERT_EQ(rows.size(), 25u);
  // Rows 0-8: the logo, drawn over a cleared screen in the colours of the question screen.
  bool drawn = false;
  for (int i = 0; i < 720; ++i) {
    const con::cell c = machine.video.cells[i];
    EXPECT_EQ(c, app::question_scr[i]) << "logo cell " << i;
    // Notes whether the logo has a visible character at all; without this, two blank images would
    // pass the comparison.
    drawn |= con::cell_char(c) != ' ';
  }
  EXPECT_TRUE(drawn);
  for (int y = 9; y < 25; ++y) {
    // Below the logo just rows 14 to 16 hold anything: upper line, answer field, lower line. The
    // other rows must be blank in 07h, which also shows that the # marks are gone.
    std::string want = kBlankRow;
    if (y == 14) want = hex_row({{20, pattern_cells(0xC4, kPatternA)}});
    if (y == 15) want = kAnswerRow;
    if (y == 16) want = hex_row({{20, pattern_cells(0xC4, kPatternB)}});
    EXPECT_EQ(rows[y], want) << "row " << y;
  }
  EXPECT_NE(snap.find("cursor 0 0 on\n"), std::string::npos);
  EXPECT_EQ(machine.low_memory[con::kEquipmentByte], 0x21);  // set to 80x25 colour first
}

// The rule behind the table is (before & CFh) | 20h. FFh becomes CFh and then EFh; 10h loses its
// bit 4 and becomes 20h.
TEST_F(QuestionEngine, SetModeWritesOnlyTheDisplayBitsOfTheEquipmentByte) {
  const struct {
    std::uint8_t before, after;
  } cases[] = {{0x00, 0x20}, {0x10, 0x20}, {0x30, 0x20}, {0x21, 0x21}, {0xFF, 0xEF}, {0xCD, 0xED}};
  for (const auto& c : cases) {
    // Segment 40h, offset 10h is the equipment byte in the BIOS data area, reached here by its
    // address as a DOS program would do it.
    con::pokeb(0x0040, 0x0010, c.before);
    app::SETMODE(3);
    EXPECT_EQ(con::peekb(0x0040, 0x0010), c.after) << std::hex << int{c.before};
  }
}

TEST_F(QuestionEngine, QuestionBarRunsOnAcrossRowEnds) {
  fill_screen(con::make_cell('Z', 0x4f));
  // Cell 1140 is column 20 of row 14. The 200 cells fill the remaining 60 of that row, the 80 of
  // row 15 and the first 60 of row 16, ending at column 59. The image is one run of cells and not
  // a rectangle.
  app::PUTARRAY(app::question_bar, 200, 1140);
  const std::vector<std::string> rows = snapshot_cells(con::snapshot_text(machine));
  const std::string z = same_cells('Z', 0x4f, 1);
  const auto marked = [&](int n) { return same_cells('Z', 0x4f, n); };
  // Rows 13 and 17 keep their marks, so the copy neither starts early nor runs past its 200 cells.
  EXPECT_EQ(rows[13], marked(80));
  EXPECT_EQ(rows[14], marked(20) + pattern_cells(0xC4, kPatternA) + same_cells(' ', 7, 20));
  EXPECT_EQ(rows[15], same_cells(' ', 7, 20) + same_cells(0xFA, 0x08, 40) + same_cells(' ', 7, 20));
  EXPECT_EQ(rows[16], same_cells(' ', 7, 20) + pattern_cells(0xC4, kPatternB) + marked(20));
  EXPECT_EQ(rows[17], marked(80));
}

TEST_F(QuestionEngine, YesNoBoxAndClearLineRestoreTheAnswerRow) {
  app::QUESTION_SCREEN();
  // Holds the complete snapshot, cursor line included, so the final comparison requires more of
  // CLEAR_LINE than a repaired row 15.
  const std::string before = con::snapshot_text(machine);
  app::Y_N();
  std::vector<std::string> rows = snapshot_cells(con::snapshot_text(machine));
  // The box takes 7 of the 40 field cells, columns 37 to 43: a red bar, "Y / N" in dark grey and
  // another red bar. That leaves 17 dots to its left and 16 to its right.
  EXPECT_EQ(rows[15], hex_row({{20, same_cells(0xFA, 0x08, 17)},
                               {37,
                                "04b308590820082f082008"
                                "4e04b3"},
                               {44, same_cells(0xFA, 0x08, 16)}}));
  app::CLEAR_LINE();
  EXPECT_EQ(con::snapshot_text(machine), before);
}

TEST_F(QuestionEngine, CharputCursorAndClearBottom) {
  fill_screen(con::make_cell('#', 0x1e));
  // Uses the last cell of the screen, number 1999, so an error in the position arithmetic would
  // fall outside the screen.
  app::CHARPUT('A', 0x1C4, 79, 24);  // only the low 8 bits of the attribute count
  EXPECT_EQ(machine.video.cells[24 * 80 + 79], con::make_cell('A', 0xC4));
  app::CURSOR_AT(20, 15);
  EXPECT_EQ(machine.video.cursor_x, 20);
  EXPECT_EQ(machine.video.cursor_y, 15);

  // Clears rows 9 to 24 with attribute 00h, not the usual 07h, and leaves the 720 logo cells
  // alone. The A written above lies in the cleared part and must vanish too.
  app::CLEAR_BOTTOM();
  for (int i = 0; i < 80 * 25; ++i) {
    const con::cell want = i < 720 ? con::make_cell('#', 0x1e) : con::make_cell(' ', 0x00);
    ASSERT_EQ(machine.video.cells[i], want) << "cell " << i;
  }
}

// Text answers: what reaches the file and what the bell and the field do.
TEST_F(QuestionEngine, AnswersAreCutAt39CharactersAndTheFieldIsRestored) {
  const support::ScratchDir scratch("/tmp/tvk-answer.");
  const std::string path = (scratch.path / "answer.app").string();
  // The second answer has 45 characters, six more than fit. Each refused character rings once,
  // hence the six bells expected for it.
  const std::string s39(39, 'q'), s45 = std::string(39, 'w') + "EXTRA!";
  // In the last case Esc discards "abc", so just "xy" is written, and Left neither moves within
  // the answer nor rings.
  const struct {
    std::string keys;
    std::string written;
    unsigned bells;
  } cases[] = {
      {"\"hello world\" Enter", "hello world", 0},
      {"Enter", "", 0},
      {"\"" + s39 + "\" Enter", s39, 0},
      {"\"" + s45 + "\" Enter", std::string(39, 'w'), 6},
      {"\"abc\" Backspace \"d\" Enter", "abd", 0},
      {"\"abc\" Esc \"xy\" Left Enter", "xy", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    con::machine_reset(true);
    script(c.keys);
    app::QUESTION_SCREEN();
    const std::string screen = con::snapshot_text(machine);
    app::FPTR = con::dos_fopen(path.c_str(), "w");
    ASSERT_NE(app::FPTR, nullptr);
    // Column 20 of row 15 is the first cell of the answer field; the cursor is put there before
    // the answer is read.
    app::CURSOR_AT(20, 15);
    app::GET_ANSWER();
    EXPECT_EQ(machine.bells, c.bells);
    EXPECT_EQ(snapshot_cells(con::snapshot_text(machine))[15], kAnswerRow);
    // Closed before the file is read back, so everything written has reached it. The expected
    // contents have no line end, because GET_ANSWER writes the answer alone.
    ASSERT_EQ(con::dos_fclose(app::FPTR), 0);
    app::FPTR = nullptr;
    EXPECT_EQ(support::read_file(path), c.written);
  }
}

TEST_F(QuestionEngine, SecretAnswerShowsAsterisksAndIsWrittenAsTyped) {
  const support::ScratchDir scratch("/tmp/tvk-secret.");
  const std::string snap = (scratch.path / "secret.snap").string();
  const std::string path = (scratch.path / "secret.app").string();
  // The snapshot has to be taken before Enter, since the field is restored to dots once the answer
  // is accepted.
  script("\"pass\" Backspace \"S w0rd\" snap:" + snap + " Enter");
  app::QUESTION_SCREEN();
  app::FPTR = con::dos_fopen(path.c_str(), "w");
  ASSERT_NE(app::FPTR, nullptr);
  app::CURSOR_AT(20, 15);
  app::GET_SECRET_ANSWER();
  ASSERT_EQ(con::dos_fclose(app::FPTR), 0);
  app::FPTR = nullptr;

  const std::string typed = snapshot_cells(support::read_file(snap))[15];
  // Backspace removes the second s of "pass", and six more characters follow: nine asterisks and
  // 31 dots. The file must hold the same nine characters in clear, "pasS w0rd".
  EXPECT_EQ(typed, hex_row({{20, same_cells('*', 0x08, 9) + same_cells(0xFA, 0x08, 31)}}));
  EXPECT_EQ(snapshot_cells(con::snapshot_text(machine))[15], kAnswerRow);
  EXPECT_EQ(support::read_file(path), "pasS w0rd");
}

// With no application file the answer goes nowhere: not into another open file, not into a
// new one, not to standard output.
TEST_F(QuestionEngine, AnswerWithoutAnOpenFileWritesNothing) {
  const support::ScratchDir scratch("/tmp/tvk-nofile.");
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  // Works in an empty directory, so a file created by mistake under whatever name appears in the
  // listing at the end.
  std::filesystem::current_path(scratch.path);
  // A second open file that a stray write could land in. It must still be empty once it is closed.
  con::DosFile* other = con::dos_fopen("OTHER.TXT", "w");
  ASSERT_NE(other, nullptr);
  app::FPTR = nullptr;
  script("\"lost\" Enter");
  app::QUESTION_SCREEN();
  app::CURSOR_AT(20, 15);
  // Captured around GET_ANSWER alone, so output from the setup cannot disturb the check.
  testing::internal::CaptureStdout();
  app::GET_ANSWER();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(con::dos_fclose(other), 0);
  std::filesystem::current_path(old_cwd);

  EXPECT_EQ(snapshot_cells(con::snapshot_text(machine))[15], kAnswerRow);
  EXPECT_EQ(support::read_file(scratch.path / "OTHER.TXT"), "");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(scratch.path))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"OTHER.TXT"});
}

// Records the sweep row of every frame the machine presents.
class RowRecorder : public con::Display {
 public:
  // The row is fixed for the life of the recorder; frames then grows by one entry of 80 attributes
  // per call of present().
  explicit RowRecorder(int row) : row_(row) {}
  bool open(const con::Machine&, std::string&) override { return true; }
  void present(const con::Machine& m) override {
    std::vector<std::uint8_t> attrs(80);
    // Copies the attributes at once, because the machine goes on changing the same cells for the
    // next frame.
    for (int x = 0; x < 80; ++x) attrs[x] = con::cell_attr(m.video.cells[row_ * 80 + x]);
    frames.push_back(attrs);
  }
  void poll_input(con::Machine&, std::uint64_t) override {}
  void close(const con::Machine&) override {}

  std::vector<std::vector<std::uint8_t>> frames;

 private:
  int row_;
};

// The attributes after s shifts: a band of 90 colours that enters at column 79 and moves one
// column left per shift, dark grey before and after it.
std::vector<std::uint8_t> sweep_model(int s) {
  // Six stretches of 15 shifts make up the 90 colours of the band.
  const int band[6] = {0x04, 0x0C, 0x08, 0x04, 0x0C, 0x08};
  std::vector<std::uint8_t> attrs(80);
  for (int x = 0; x < 80; ++x) {
    // After 20 shifts column 79 has j = 20 and shows band[1], 0Ch; column 64 has j = 5 and shows
    // band[0], 04h; column 59 has j = 0 and is still dark grey. After 170 shifts even column 0 has
    // j = 91, so the band has left the row.
    const int j = s - (79 - x);  // the shift at which this column's colour entered
    attrs[x] = static_cast<std::uint8_t>(j >= 1 && j <= 90 ? band[(j - 1) / 15] : 0x08);
  }
  return attrs;
}

TEST_F(QuestionEngine, FancyLineSweepsTheBandLeftwardsAndEndsDarkGrey) {
  // Character and attribute bytes alternate, two per column. The 52 characters of text start at
  // column 14, which leaves 14 blanks on either side. The attribute 5Ah does not occur in the
  // sweep, so one left over is noticed.
  std::uint8_t line[160];
  const char* text = "Thank you for completing your application to Tavolk.";
  for (int x = 0; x < 80; ++x) {
    const int k = x - 14;
    line[2 * x] = k >= 0 && k < 52 ? static_cast<std::uint8_t>(text[k]) : ' ';
    line[2 * x + 1] = 0x5A;
  }
  // Row 10 is where the sweep is drawn: FANCY_LINE below gets cell 800, which is 10 * 80.
  RowRecorder recorder(10);
  machine.display = &recorder;
  const std::uint64_t start = con::clock_now_us(machine.clock);
  app::FANCY_LINE(line, 800);
  // The recorder is a local object, so the machine must let go of it before the test ends.
  machine.display = nullptr;

  // The time is exact: 170 shifts of kFancyFrameMs milliseconds, converted to microseconds. That
  // is the 80 columns plus the 90 colours.
  EXPECT_EQ(con::clock_now_us(machine.clock) - start, 170u * app::kFancyFrameMs * 1000);
  for (int x = 0; x < 80; ++x) {
    // The sweep works on the caller's array as well as on the screen, so both must end in dark
    // grey.
    EXPECT_EQ(line[2 * x + 1], 0x08) << "array attribute " << x;
    EXPECT_EQ(machine.video.cells[800 + x], con::make_cell(line[2 * x], 0x08)) << "cell " << x;
  }
  // Every frame shown is a step of the sweep, in order, and the band was seen mid-row.
  ASSERT_GT(recorder.frames.size(), 20u);
  int last = -1;
  bool mid_row = false;
  for (const auto& frame : recorder.frames) {
    // The search resumes at the step matched last, so a repeated frame is accepted but one that
    // goes back in time is not. Running past 170 means that no later step looks like this frame.
    int s = last < 0 ? 0 : last;
    while (s <= 170 && sweep_model(s) != frame) ++s;
    ASSERT_LE(s, 170) << "a frame that is no step of the sweep";
    last = s;
    // Between 81 and 89 shifts the band covers the row from column 0 to column 79. Seeing such a
    // frame shows that the sweep was presented while under way and not just at its ends.
    mid_row |= s > 80 && s < 90;
  }
  EXPECT_TRUE(mid_row);
}

}  // namespace
