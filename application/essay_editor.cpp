// The essay editor. The essay lives nowhere but in video memory: typing writes cells,
// insertion and deletion move cells along the row, and saving reads the characters back
// through the BIOS one at a time.
#include "application/essay_editor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "application/application_file.h"
#include "application/closing_screens.h"
#include "application/closing_words.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "application/questionnaires.h"
#include "console/bios_video.h"
#include "console/conio.h"
#include "console/dos_file.h"
#include "console/dos_keys.h"
#include "console/ways_out.h"

namespace app {

EssayState essay;

namespace {

using con::cell;
using con::DosKey;
using con::make_cell;

constexpr unsigned kEssayScreenOffset = 800;  // row 10
constexpr unsigned kInsvarOffset = 1911;      // row 23, column 71
constexpr std::uint8_t kTypedAttr = 0x04;

// Writes text into an image row from column, one attribute for all of it.
constexpr void put_text(std::array<cell, 1200>& img, int row, int column, const char* text,
                        std::uint8_t attr) {
  for (int i = 0; text[i] != '\0'; ++i) {
    img[static_cast<std::size_t>((row - 10) * 80 + column + i)] =
        make_cell(static_cast<std::uint8_t>(text[i]), attr);
  }
}
constexpr void recolour(std::array<cell, 1200>& img, int row, int first, int last,
                        std::uint8_t attr) {
  for (int x = first; x <= last; ++x) {
    cell& c = img[static_cast<std::size_t>((row - 10) * 80 + x)];
    c = make_cell(con::cell_char(c), attr);
  }
}

constexpr std::array<cell, 1200> make_essay_screen() {
  std::array<cell, 1200> img{};
  img.fill(make_cell(' ', 0x07));
  put_text(img, 10, 4, "Now, tell us why you want to join Tavolk, and why we should accept you.",
           0x08);
  recolour(img, 10, 4, 5, 0x0C);
  recolour(img, 10, 6, 8, 0x04);
  recolour(img, 10, 71, 72, 0x04);
  recolour(img, 10, 73, 74, 0x0C);
  // The open frame: corners, a stub of three lines beside each, one bar under or over each.
  for (int row : {12, 22}) {
    put_text(img, row, 5, "\xC4\xC4\xC4", 0x08);
    put_text(img, row, 72, "\xC4\xC4\xC4", 0x08);
  }
  put_text(img, 12, 4, "\xDA", 0x0C);
  put_text(img, 12, 75, "\xBF", 0x0C);
  put_text(img, 22, 4, "\xC0", 0x0C);
  put_text(img, 22, 75, "\xD9", 0x0C);
  for (int row : {13, 21}) {
    put_text(img, row, 4, "\xB3", 0x08);
    put_text(img, row, 75, "\xB3", 0x08);
  }
  put_text(img, 24, 14, "<ESC> to abort application, <CTRL>-Z to end and save", 0x08);
  recolour(img, 24, 15, 17, 0x04);  // ESC
  recolour(img, 24, 43, 46, 0x04);  // CTRL
  recolour(img, 24, 49, 49, 0x04);  // Z
  return img;
}

void bell() {
  con::stdout_putc(7);
}

cell& cell_at(int x, int y) {
  return FARPTR[y * 80 + x];
}

// Columns c+1..73 move one to the left; column 73 becomes a blank.
void delete_at(int c, int y) {
  for (int k = c; k <= kEssayRight - 1; ++k) cell_at(k, y) = cell_at(k + 1, y);
  CHARPUT(' ', kTypedAttr, kEssayRight, static_cast<unsigned>(y));
}

// Columns x..72 move one to the right; what stood at column 73 is lost.
void open_gap(int x, int y) {
  for (int k = kEssayRight; k >= x + 1; --k) cell_at(k, y) = cell_at(k - 1, y);
}

// Past either end of a row the position goes on in the next or previous row; leaving the
// area at the top or bottom rings the bell and keeps the row.
void apply_position_rules(EssayState& e) {
  if (e.x > kEssayRight) {
    e.x = kEssayLeft;
    ++e.y;
  } else if (e.x < kEssayLeft) {
    e.x = kEssayRight;
    --e.y;
  }
  if (e.y > kEssayBottom) {
    e.y = kEssayBottom;
    bell();
  } else if (e.y < kEssayTop) {
    e.y = kEssayTop;
    bell();
  }
}

void extended_key(EssayState& e, int scan) {
  switch (scan) {
    case con::plain_scan(DosKey::home):
      e.x = kEssayLeft;
      break;
    case con::plain_scan(DosKey::up):
      --e.y;
      break;
    case con::plain_scan(DosKey::left):
      --e.x;
      break;
    case con::plain_scan(DosKey::right):
      ++e.x;
      break;
    case con::plain_scan(DosKey::end):
      e.x = kEssayRight;
      break;
    case con::plain_scan(DosKey::down):
      ++e.y;
      break;
    case con::plain_scan(DosKey::insert):
      e.insert = e.insert == 1 ? 0 : 1;
      INS(e.insert);
      break;
    case con::plain_scan(DosKey::del):
      delete_at(e.x, e.y);
      break;
    case con::ctrl_scan(DosKey::end):
      e.x = kEssayRight;
      e.y = kEssayBottom;
      break;
    case con::ctrl_scan(DosKey::home):
      e.x = kEssayLeft;
      e.y = kEssayTop;
      break;
    default:
      break;
  }
}

void write_char(int c) {
  if (FPTR != nullptr) con::dos_fputc(c, FPTR);
}
void write_text(const char* s) {
  if (FPTR != nullptr) con::dos_fputs(s, FPTR);
}
void write_repeated(int c, int n) {
  for (int i = 0; i < n; ++i) write_char(c);
}

// Ended from outside (a hang-up, a termination, the window gone) while the essay is being
// typed: it is saved as Ctrl-Z would save it, without the closing screens.
void save_when_ended() {
  if (FPTR == nullptr && !REOPEN_APPLICATION_FILE()) return;
  if (SAVE_ESSAY()) {
    RECORD_OUTCOME(Outcome::saved_when_ended);
  } else {
    RECORD_OUTCOME(Outcome::incomplete, errno);
  }
}

// The essay is saved on a hang-up for as long as the editor runs, however it is left.
struct SaveWhenEnded {
  SaveWhenEnded() { con::set_hang_up_work(save_when_ended); }
  ~SaveWhenEnded() { con::set_hang_up_work(nullptr); }
  SaveWhenEnded(const SaveWhenEnded&) = delete;
  SaveWhenEnded& operator=(const SaveWhenEnded&) = delete;
};

}  // namespace

const std::array<cell, 1200> essay_screen = make_essay_screen();
cell insvar[5] = {};

void ESSAY_DRAW() {
  PUTARRAY(essay_screen.data(), 1200, kEssayScreenOffset);
}

void INS(int insert) {
  if (insert == 1) {
    const char* text = "[INS]";
    for (int i = 0; i < 5; ++i) {
      const bool bracket = i == 0 || i == 4;
      insvar[i] = make_cell(static_cast<std::uint8_t>(text[i]), bracket ? 0x04 : 0x08);
    }
  } else {
    for (cell& c : insvar) c = make_cell(' ', 0x07);
  }
  PUTARRAY(insvar, 5, kInsvarOffset);
}

std::uint8_t GETCHARACTER() {
  con::REGS regs{};
  regs.h.ah = 8;
  regs.h.bh = 0;
  con::int86(0x10, &regs, &regs);
  return regs.h.al;
}

namespace {

void write_essay_section() {
  write_text("\n\n");
  write_repeated(' ', 34);
  write_text("\xFE Essay \xFE\n");
  write_repeated(' ', 33);
  write_repeated(0xC4, 12);
  write_char('\n');
  // The frame rows 12 and 22 are read too; their box characters come out as blanks.
  for (int y = 12; y <= 22; ++y) {
    for (int x = 0; x <= 75; ++x) {
      CURSOR_AT(x, y);
      const std::uint8_t c = GETCHARACTER();
      write_char(c >= 32 && c <= 126 ? c : ' ');
    }
    write_char('\n');
  }
}

// The essay as it stands reaches the file at once, where its section will be.
void draft_essay() {
  if (FPTR == nullptr) return;
  DRAFT_REWIND();
  write_essay_section();
  DRAFT_CUT();
}

constexpr unsigned kHelpRow = 24;

// A line of its own on the help row: light red up to the first colon, grey after it.
void show_on_help_row(const char* text) {
  bool after_colon = false;
  for (unsigned x = 0; x < 80; ++x) {
    const char c = *text != '\0' ? *text++ : ' ';
    CHARPUT(static_cast<std::uint8_t>(c), after_colon ? 0x07 : 0x0C, x, kHelpRow);
    if (c == ':') after_colon = true;
  }
}

void restore_help_row() {
  PUTARRAY(essay_screen.data() + (kHelpRow - 10) * 80, 80, kHelpRow * 80);
}

// The path to save the application under instead, typed on the help row; false for none.
bool ask_other_name() {
  show_on_help_row("Save the application as:");
  CURSOR_AT(25, static_cast<int>(kHelpRow));
  char path[54] = {};
  // The line input ends with a line feed, which on the last row scrolls the screen: the
  // essay is put back where it was.
  cell shown[2000];
  std::copy(FARPTR, FARPTR + 2000, shown);
  con::read_line(path, sizeof path);
  std::copy(shown, shown + 2000, FARPTR);
  if (path[0] == '\0') return false;
  con::DosFile* moved = MOVE_APPLICATION_FILE(path);
  if (moved == nullptr) return false;
  FPTR = moved;
  return true;
}

}  // namespace

bool SAVE_ESSAY() {
  DRAFT_REWIND();
  write_essay_section();
  const bool cut = DRAFT_CUT();
  return CLOSE_APP_FILE() && cut;
}

namespace {

// Ctrl-Z: the essay saved and the closing screens shown; true. When the disk refuses it the
// essay stays on the screen and the applicant may try again, save the application under
// another name or go on typing (false).
bool save_or_offer() {
  for (;;) {
    if (SAVE_ESSAY()) {
      APPLICATION_COMPLETE();
      RECORD_FILE(application_file_path());
      RECORD_OUTCOME(Outcome::saved);
      FINISH_APP();
      return true;
    }
    const int error = errno;
    RECORD_OUTCOME(Outcome::incomplete, error);
    char text[81];
    std::snprintf(text, sizeof text, "Not saved: %s. R try again, S save elsewhere, Esc type on",
                  std::strerror(error));
    for (;;) {
      show_on_help_row(text);
      CURSOR_AT(79, static_cast<int>(kHelpRow));
      const int key = con::getch();
      if (key == 0) {
        con::getch();
        continue;
      }
      if (key == 'r' || key == 'R') {
        if (REOPEN_APPLICATION_FILE()) break;
        std::snprintf(text, sizeof text,
                      "Not saved: the file is gone. S save elsewhere, Esc type on");
      } else if (key == 's' || key == 'S') {
        if (ask_other_name()) {
          RECORD_FILE(application_file_path());
          break;
        }
        std::snprintf(text, sizeof text, "Not saved there: %s. R, S or Esc", std::strerror(errno));
      } else if (key == con::kEscCode) {
        REOPEN_APPLICATION_FILE();
        restore_help_row();
        return false;
      }
    }
  }
}

}  // namespace

void ESSAY() {
  EssayState& e = essay;
  e = EssayState{};
  SETMODE(3);
  QUESTION_SCREEN();
  ESSAY_DRAW();
  const SaveWhenEnded on_hang_up;
  DRAFT_START();
  bool typed = false;  // the essay was changed: from then on it is written through
  for (;;) {
    if (typed) draft_essay();
    CURSOR_AT(e.x, e.y);
    e.character = static_cast<std::uint8_t>(con::getch());
    if (e.character == 0) {
      const int scan = con::getch();
      typed = typed || scan == con::plain_scan(DosKey::del);
      extended_key(e, scan);
    } else if (e.character == con::kBackspaceCode) {
      typed = true;
      // At column 7 there is nothing to its left to delete; the position rules take the
      // cursor on to the end of the row above.
      --e.x;
      if (e.x >= kEssayLeft) delete_at(e.x, e.y);
    } else if (e.character == con::kEnterCode) {
      e.x = kEssayLeft;
      ++e.y;
    } else if (e.character == con::kCtrlZCode) {
      if (save_or_offer()) return;
      continue;
    } else if (e.character == con::kEscCode) {
      // What was answered so far stays in the file; say so when it could not all be kept.
      DRAFT_DROP();
      if (CLOSE_APP_FILE()) {
        RECORD_OUTCOME(Outcome::abandoned);
      } else {
        RECORD_OUTCOME(Outcome::incomplete, errno);
        REPORT_INCOMPLETE();
      }
      return;
    } else if (e.character >= 32 && e.character <= 126) {
      typed = true;
      if (e.insert == 1) open_gap(e.x, e.y);
      CHARPUT(e.character, kTypedAttr, static_cast<unsigned>(e.x), static_cast<unsigned>(e.y));
      ++e.x;
    } else {
      bell();
    }
    apply_position_rules(e);
  }
}

}  // namespace app
