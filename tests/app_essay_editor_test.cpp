// The essay editor: keys and the position rules on the screen, and the essay section that
// saving appends to the application file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "application/application_file.h"
#include "application/essay_editor.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "console/conio.h"
#include "console/dos_file.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "tests/support/files.h"

namespace {

using con::machine;
using support::read_file;
namespace fs = std::filesystem;

// Cells lie row by row, 80 to a row, so column 7 of row 13 is cell 13 * 80 + 7 = 1047. Coordinates
// count from 0 and are not range-checked.
con::cell at(int x, int y) {
  return machine.video.cells[y * 80 + x];
}

// The 67 columns of an edit row.
std::string edit_row(int y) {
  // Both ends of the loop are inclusive: columns 7 to 73 give the 67 characters that the expected
  // rows are built with. Attributes are dropped here and checked separately.
  std::string s;
  for (int x = app::kEssayLeft; x <= app::kEssayRight; ++x) {
    s += static_cast<char>(con::cell_char(at(x, y)));
  }
  return s;
}
// Text must not exceed 67 characters: the subtraction is unsigned, so a longer one would wrap to a
// huge count and the string constructor would throw.
std::string padded(const std::string& text) {
  return text + std::string(67 - text.size(), ' ');
}

// 67 different characters: a full edit row.
const std::string kFull = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=[];";
// Ends without a line end, so the tests can tell whether leaving the editor added one. Its 24
// bytes also matter to the full-disk test, which allows fewer.
const char* kLastAnswer = "Real Name           : Jo";

class EssayEditor : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    app::BARNUM = 1;
    path_ = scratch_.path / "essay-test.app";
    open_file();
  }
  void TearDown() override {
    con::dos_set_disk_space(-1);
    con::dos_close_all();
    app::FPTR = nullptr;
    machine.script = nullptr;
  }
  void open_file() {
    app::FPTR = con::dos_fopen(path_.c_str(), "w");
    ASSERT_NE(app::FPTR, nullptr);
    con::dos_fputs(kLastAnswer, app::FPTR);
  }
  // The application file as tvkapp makes it, in a spool (the scratch directory): es-lit.app
  // while unfinished es-lit.app.part, holding the last answer.
  void open_in_spool() {
    con::dos_close_all();
    app::reset_application_file();
    std::string error;
    ASSERT_TRUE(app::set_spool(scratch_.path.c_str(), error)) << error;
    const char letters[2] = {'e', 's'};
    app::FPTR = app::CREATE_APPLICATION_FILE(letters, "-lit.app");
    ASSERT_NE(app::FPTR, nullptr);
    con::dos_fputs(kLastAnswer, app::FPTR);
    con::dos_fflush(app::FPTR);
  }
  void script(const std::string& text) {
    std::string error;
    script_ = con::KeyScript{};
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    machine.script = &script_;
  }
  // Runs the editor on the keys; true when it returned, false when the keys ran out first.
  bool run(const std::string& keys) {
    script(keys);
    try {
      app::ESSAY();
      return true;
    } catch (const con::ProgramExit& e) {
      EXPECT_EQ(e.status, 3);
      return false;
    }
  }
  support::ScratchDir scratch_{"/tmp/tvk-essay."};
  fs::path path_;
  con::KeyScript script_;
};

// Plays one key sequence per case and compares the whole outcome: position, cursor, bells, text,
// colour and the untouched surroundings. For "typing at column 73", End goes to column 73, the q
// lands there, and the position runs on to column 7 of row 14 without a bell. On row 21 there is
// no next row, so the position goes back to column 7 of the same row and the bell rings once.
TEST_F(EssayEditor, KeysAndPositionRules) {
  const struct {
    const char* what;
    std::string keys;
    int x, y;
    unsigned bells;
    // Keyed by screen row, 13 to 21. A row left out is expected to be 67 blanks, so stray text
    // elsewhere in the edit area fails the case too.
    std::vector<std::pair<int, std::string>> rows;  // edit rows that are not blank
  } cases[] = {
      {"opening", "", 7, 13, 0, {}},
      {"typing at column 73", "End \"q\"", 7, 14, 0, {{13, padded(std::string(66, ' ') + "q")}}},
      {"typing at column 73 of row 21",
       "Ctrl-End \"q\"",
       7,
       21,
       1,
       {{21, padded(std::string(66, ' ') + "q")}}},
      {"typing runs on into the next row",
       "\"" + kFull + "xy\"",
       9,
       14,
       0,
       {{13, kFull}, {14, padded("xy")}}},
      {"overwrite", "\"abc\" Home \"X\"", 8, 13, 0, {{13, padded("Xbc")}}},
      {"Left at 7 of row 13", "Left", 73, 13, 1, {}},
      {"Left at 7 of row 14", "Down Left", 73, 13, 0, {}},
      {"Right at 73 of row 21", "Ctrl-End Right", 7, 21, 1, {}},
      {"Right at 73 of row 20", "Ctrl-End Up Right", 7, 21, 0, {}},
      {"Enter on row 21", "Ctrl-End Enter", 7, 21, 1, {}},
      {"Enter moves no text", "\"abc\" Left Enter", 7, 14, 0, {{13, padded("abc")}}},
      {"Up on row 13", "Right Up", 8, 13, 1, {}},
      {"Down on row 21", "Ctrl-End Down", 73, 21, 1, {}},
      {"Home and Ctrl-Home", "Ctrl-End Home", 7, 21, 0, {}},
      {"Ctrl-Home", "Ctrl-End Ctrl-Home", 7, 13, 0, {}},
      {"insert on a full row",
       "\"" + kFull + "\" Up Ins \"Z\"",
       8,
       13,
       0,
       {{13, "Z" + kFull.substr(0, 66)}}},
      {"insert in the middle", "\"abd\" Left Ins \"c\"", 10, 13, 0, {{13, padded("abcd")}}},
      {"Delete at 73",
       "\"" + kFull + "\" Up End Del",
       73,
       13,
       0,
       {{13, kFull.substr(0, 66) + " "}}},
      {"Delete in the middle",
       "\"abc\" Down \"xyz\" Up Home Del",
       7,
       13,
       0,
       {{13, padded("bc")}, {14, padded("   xyz")}}},
      {"Backspace", "\"abc\" Backspace", 9, 13, 0, {{13, padded("ab")}}},
      {"Backspace pulls the row's end along",
       "\"" + kFull + "\" Up End Backspace",
       72,
       13,
       0,
       {{13, kFull.substr(0, 65) + kFull.substr(66) + " "}}},
      {"Backspace at 7 of row 14 deletes nothing",
       "Down \"xy\" Home Backspace",
       73,
       13,
       0,
       {{14, padded("xy")}}},
      {"Backspace at 7 of row 13", "\"xy\" Home Backspace", 73, 13, 1, {{13, padded("xy")}}},
      {"Tab", "\"a\" Tab", 8, 13, 1, {{13, padded("a")}}},
      {"other control codes", "Ctrl-C code:127 code:200 Ctrl-A", 7, 13, 4, {}},
      {"keys without a meaning", "\"a\" PgUp PgDn F1 F6", 8, 13, 0, {{13, padded("a")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the screen and the bell count left by the previous case; the expected values are
    // totals for one case.
    con::machine_reset(true);
    // No case holds Esc or Ctrl-Z, so each must end by running out of keys. A return would mean
    // that some editing key left the editor.
    EXPECT_FALSE(run(c.keys));
    EXPECT_EQ(app::essay.x, c.x);
    EXPECT_EQ(app::essay.y, c.y);
    EXPECT_EQ(machine.video.cursor_x, c.x);  // the cursor shows the position
    EXPECT_EQ(machine.video.cursor_y, c.y);
    EXPECT_EQ(machine.bells, c.bells);
    for (int y = app::kEssayTop; y <= app::kEssayBottom; ++y) {
      std::string want(67, ' ');
      for (const auto& [row, text] : c.rows) {
        if (row == y) want = text;
      }
      EXPECT_EQ(edit_row(y), want) << "row " << y;
      for (int x = app::kEssayLeft; x <= app::kEssayRight; ++x) {
        // Blanks are skipped because the colour rule is about typed characters; a blank may carry
        // a different attribute.
        if (con::cell_char(at(x, y)) == ' ') continue;
        ASSERT_EQ(con::cell_attr(at(x, y)), 0x04) << "typed colour at " << x << "," << y;
      }
    }
    // Outside the edit area nothing moves: the logo, the frame, the margins, the help line.
    for (int i = 0; i < 720; ++i) ASSERT_EQ(machine.video.cells[i], app::question_scr[i]);
    for (int y = 9; y < 25; ++y) {
      for (int x = 0; x < 80; ++x) {
        const bool edit_area = y >= app::kEssayTop && y <= app::kEssayBottom &&
                               x >= app::kEssayLeft && x <= app::kEssayRight;
        // The five cells of the insert indicator lie inside the frame image but change with the
        // mode. They are exempt while insert is on; with insert off they must match the image like
        // their neighbours.
        const bool indicator = y == 23 && x >= 71 && x <= 75;
        if (edit_area || (indicator && app::essay.insert == 1)) continue;
        // The essay image begins at screen row 10, hence y - 10. Row 9 lies between the logo and
        // the image and belongs to neither, so it must be blank in 07h.
        const con::cell want =
            y == 9 ? con::make_cell(' ', 0x07) : app::essay_screen[(y - 10) * 80 + x];
        ASSERT_EQ(at(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(EssayEditor, InsertTwiceShowsAndHidesTheIndicatorAndIsNotKept) {
  // Reads the screen anew at each call, so the same lambda serves after every run.
  const auto indicator = [] {
    std::vector<con::cell> cells;
    for (int x = 71; x <= 75; ++x) cells.push_back(at(x, 23));
    return cells;
  };
  // Compared with attributes, because the brackets are red and the letters dark grey. A check of
  // the characters alone would miss a wrong colour.
  const std::vector<con::cell> shown = {con::make_cell('[', 0x04), con::make_cell('I', 0x08),
                                        con::make_cell('N', 0x08), con::make_cell('S', 0x08),
                                        con::make_cell(']', 0x04)};
  const std::vector<con::cell> blank(5, con::make_cell(' ', 0x07));
  EXPECT_FALSE(run(""));
  EXPECT_EQ(indicator(), blank);
  EXPECT_EQ(app::essay.insert, 0);
  con::machine_reset(true);
  EXPECT_FALSE(run("Ins"));
  EXPECT_EQ(indicator(), shown);
  EXPECT_EQ(app::essay.insert, 1);
  con::machine_reset(true);
  EXPECT_FALSE(run("Ins Ins"));
  EXPECT_EQ(indicator(), blank);
  EXPECT_EQ(app::essay.insert, 0);

  // A new essay starts in overwrite mode.
  con::machine_reset(true);
  open_file();  // the end of each script above closed it
  // Leaves the editor with insert mode still on, which sets up the next run: a mode carried over
  // would show there.
  EXPECT_TRUE(run("Ins Esc"));
  open_file();
  // Tells the modes apart by the text: overwriting the a gives "Xb", while a leftover insert mode
  // would give "Xab".
  EXPECT_FALSE(run("\"ab\" Home \"X\""));
  EXPECT_EQ(app::essay.insert, 0);
  EXPECT_EQ(indicator(), blank);
  EXPECT_EQ(edit_row(13), padded("Xb"));
}

TEST_F(EssayEditor, SavedEssayIsTheScreenReadBackLineByLine) {
  // The saved lines are screen columns 0 to 75, not the 67 edit columns, so text typed at column 7
  // comes out after seven blanks.
  const std::string blank76(76, ' ');
  // The first line end finishes the last answer, which has none of its own; the next two leave
  // blank lines above the title.
  const std::string heading = std::string("\r\n\r\n") + std::string(34, ' ') +
                              "\xFE Essay \xFE\r\n" + std::string(33, ' ') +
                              std::string(12, '\xC4') + "\r\n";
  // In the second case the x typed at column 73 of row 21 leaves the position at column 7 of that
  // row. Down and code 9 then change no text, and kFull overwrites the row from its start, x
  // included. The line is 7 blanks, 67 characters and 2 blanks, 76 in all.
  const struct {
    const char* what;
    std::string keys;
    std::vector<std::pair<int, std::string>> lines;  // screen row and its 76 characters
  } cases[] = {
      {"untouched", "Ctrl-Z Space", {}},
      {"written",
       "\"Hello\" Ctrl-End \"x\" Down Home code:9 \"" + kFull + "\" Ctrl-Z Space",
       {{13, "       Hello" + std::string(64, ' ')}, {21, "       " + kFull + "  "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    con::machine_reset(true);
    open_file();
    ASSERT_TRUE(run(c.keys));
    EXPECT_EQ(app::FPTR, nullptr);
    std::string want = kLastAnswer + heading;
    // Eleven rows are saved: the nine edit rows and one blank row on either side. Trailing blanks
    // are kept, so an untouched essay still adds eleven lines of 76 blanks.
    for (int y = 12; y <= 22; ++y) {
      std::string line = blank76;
      for (const auto& [row, text] : c.lines) {
        if (row == y) line = text;
      }
      want += line + "\r\n";
    }
    EXPECT_EQ(read_file(path_), want);
    // The closing screens followed, and the cursor stayed where the reading left it.
    EXPECT_NE(edit_row(10).find("complete application"), std::string::npos);
    EXPECT_EQ(machine.video.cursor_x, 75);
    EXPECT_EQ(machine.video.cursor_y, 22);
  }
}

TEST_F(EssayEditor, EscClosesTheFileWithoutAnEssay) {
  // Esc returns from the editor normally, so run() gives true even though the script has no key
  // after it.
  ASSERT_TRUE(run("\"not kept\" Esc"));
  EXPECT_EQ(app::FPTR, nullptr);
  EXPECT_EQ(read_file(path_), kLastAnswer);     // not even a line end after the last answer
  EXPECT_EQ(edit_row(13), padded("not kept"));  // no closing screens
}

// Leaving the essay out when the disk cannot take the answers any more.
TEST_F(EssayEditor, AFileThatCannotBeWrittenInFullIsReportedNotThanked) {
  {
    con::machine_reset(true);
    con::dos_set_disk_space(-1);
    open_file();
    con::dos_set_disk_space(10);  // the disk fills up before the last answer is out
    ASSERT_TRUE(run("\"text\" Esc Space"));
    EXPECT_EQ(app::FPTR, nullptr);
    EXPECT_EQ(script_.next, script_.keys.size());  // the report waited for its key
    std::string screen;
    for (int y = 9; y < 25; ++y) {
      for (int x = 0; x < 80; ++x) screen += static_cast<char>(con::cell_char(at(x, y)));
    }
    EXPECT_NE(screen.find("incomplete"), std::string::npos);
    EXPECT_EQ(screen.find("Thank you"), std::string::npos);
    EXPECT_EQ(screen.find("Please send"), std::string::npos);
  }
}

std::string help_row() {
  std::string s;
  for (int x = 0; x < 80; ++x) s += static_cast<char>(con::cell_char(at(x, 24)));
  return s;
}

// The offer is made three times below; the disk has room only at the third.
int offers_seen = 0;
std::uint64_t make_room(std::uint64_t, std::uint64_t) {
  if (help_row().starts_with("Not saved") && ++offers_seen == 3) con::dos_set_disk_space(-1);
  return 0;
}

// A full disk at Ctrl-Z: the essay stays on the screen, the help row says so and offers to
// try again (R), to save elsewhere (S) or to type on (Esc); once there is room, R saves it
// and the application is complete under its final name.
TEST_F(EssayEditor, AFullDiskAtTheSaveKeepsTheEssayAndOffersAgain) {
  ASSERT_NO_FATAL_FAILURE(open_in_spool());
  offers_seen = 0;
  con::set_key_wait_watch(make_room);
  con::dos_set_disk_space(0);
  const std::string shown = (scratch_.path / "offer.snap").string();
  // Full at the first Ctrl-Z and at R; Esc goes back to the essay, which is kept; room is
  // made while the third offer waits.
  EXPECT_TRUE(run("\"Let me in\" Ctrl-Z \"r\" snap:" + shown + " Esc \"!\" Ctrl-Z \"R\" Space"));
  con::set_key_wait_watch(nullptr);
  EXPECT_EQ(offers_seen, 3);
  const std::string offer = read_file(shown);
  EXPECT_NE(offer.find("Not saved: No space left on device. R try again, S save elsewhere"),
            std::string::npos)
      << offer;
  EXPECT_NE(offer.find("Let me in"), std::string::npos);
  EXPECT_EQ(app::FPTR, nullptr);
  EXPECT_FALSE(fs::exists(scratch_.path / "es-lit.app.part"));
  const std::string file = read_file(scratch_.path / "es-lit.app");
  EXPECT_EQ(file.rfind(kLastAnswer + std::string("\r\n\r\n"), 0), 0u) << file;
  EXPECT_NE(file.find("\r\n       Let me in!"), std::string::npos) << file;
  EXPECT_EQ(app::application_file_path(), (scratch_.path / "es-lit.app").string());
  app::reset_application_file();
}

// Room elsewhere: once the applicant is asked for another name, the disk (the test's limit)
// takes writes again.
std::uint64_t room_when_asked(std::uint64_t, std::uint64_t) {
  if (help_row().starts_with("Save the application as:")) con::dos_set_disk_space(-1);
  return 0;
}

// S saves the whole application (the answers the first file holds and the essay) under the
// name typed, created new; the first file stays as it was.
TEST_F(EssayEditor, AFullDiskAtTheSaveOffersAnotherName) {
  ASSERT_NO_FATAL_FAILURE(open_in_spool());
  const fs::path elsewhere = scratch_.path / "elsewhere.app";
  support::write_file(scratch_.path / "taken.app", "keep\n");
  con::set_key_wait_watch(room_when_asked);
  con::dos_set_disk_space(0);
  // A name that is taken is refused (the offer comes back); then a free one.
  EXPECT_TRUE(run("\"Let me in\" Ctrl-Z \"s\" \"" + (scratch_.path / "taken.app").string() +
                  "\" Enter \"s\" \"" + elsewhere.string() + "\" Enter Space"));
  con::set_key_wait_watch(nullptr);
  EXPECT_EQ(read_file(scratch_.path / "taken.app"), "keep\n");
  const std::string file = read_file(elsewhere);
  EXPECT_EQ(file.rfind(kLastAnswer + std::string("\r\n\r\n"), 0), 0u) << file;
  EXPECT_NE(file.find("\r\n       Let me in"), std::string::npos) << file;
  EXPECT_EQ(app::application_file_path(), elsewhere.string());
  EXPECT_TRUE(fs::exists(scratch_.path / "es-lit.app.part"));
  EXPECT_EQ(read_file(scratch_.path / "es-lit.app.part").rfind(kLastAnswer, 0), 0u);
  app::reset_application_file();
}

}  // namespace
