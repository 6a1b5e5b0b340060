// The question engine: cells written straight into video memory, the BIOS mode set and
// cursor, the question screen and the reading of typed answers into the application file.
#include "application/question_engine.h"

#include <cstddef>

#include "application/application_file.h"
#include "application/globals.h"
#include "application/screen_image.h"
#include "console/bios_video.h"
#include "console/conio.h"
#include "console/dos_file.h"
#include "console/ports.h"

namespace app {

con::cell* const FARPTR = con::video_cells();

const int colors[90] = {
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
};

namespace {

// The group's logo, rows 0-8. Each art row comes with a colour row: one hex digit per cell
// for the foreground on black, or a single digit for every non-blank cell of the row.
constexpr ArtRow kLogo[9] = {
    {u"", "7"},
    {u"       ██████████   ▄████▄   ███    ███  ▄██████▄  ████       ████  ▄██▀", "C"},
    {u"       ▀▀▀████▀▀▀  ███▀▀███  ███    ███ ███▀  ▀███ ████       ████▄██▀", "C"},
    {u"          ████     ███  ███  ▐██▌  ▐██▌ ███    ███ ████       ██████",
     "          C444     C44  C44  4C44  4C44 C44    C44 C444       C44444"},
    {u"   ░▒▓    ████     ████████   ███  ███  ███    ███ ████       ████▀██▄   ▓▒░",
     "   888    C444     C4444444   C44  C44  C44    C44 C444       C4444C44   888"},
    {u"          ████     ███  ███    ▀████▀   ▀███▄▄███▀ █████████▄ ████  ▀██▄",
     "          C444     C44  C44    4C4444   4C4444C444 C444444444 C444  4C44"},
    {u"          ▀▀▀▀     ▀▀▀  ▀▀▀      ▀▀       ▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀▀ ▀▀▀▀    ▀▀", "8"},
    {u"       ▄▄▄ ▄▄ ▄ ·  a p p l i c a t i o n   g e n e r a t o r  · ▄ ▄▄ ▄▄▄",
     "       888 88 8 C  7 7 7 7 7 7 7 7 7 7 7   7 7 7 7 7 7 7 7 7  C 8 88 888"},
    {u"", "7"},
};

constexpr Image<720> build_question_scr() {
  Image<720> img = blank_image<720>();
  for (int row = 0; row < 9; ++row) draw_art_row(img, row * 80, kLogo[row]);
  return img;
}

// Attributes of the two rules, columns 20-59 from left to right: L = 0Ch, R = 04h, D = 08h.
constexpr char kRuleTop[] = "LLLRLRLRRRDRDRDDDDDDDDDDDDRDRDRRRLRLRLLL";
constexpr char kRuleBottom[] = "DDDRDRDRRRLRLRLLLLLLLLLLLLRLRLRRRDRDRDDD";

constexpr std::uint8_t rule_attr(char c) {
  return c == 'L' ? 0x0C : c == 'R' ? 0x04 : 0x08;
}

// Placed at 1140 (row 14, column 20): element i is screen cell 1140 + i.
constexpr Image<200> build_question_bar() {
  Image<200> img = blank_image<200>();
  for (int k = 0; k < 40; ++k) {
    img.cells[k] = con::make_cell(0xC4, rule_attr(kRuleTop[k]));           // row 14
    img.cells[80 + k] = con::make_cell(0xFA, 0x08);                        // row 15
    img.cells[160 + k] = con::make_cell(0xC4, rule_attr(kRuleBottom[k]));  // row 16
  }
  return img;
}

constexpr Image<7> build_y_n() {
  Image<7> img{};
  const char text[] = "Y / N";
  img.cells[0] = con::make_cell(0xB3, 0x04);
  for (int k = 0; k < 5; ++k) img.cells[1 + k] = con::make_cell(text[k], 0x08);
  img.cells[6] = con::make_cell(0xB3, 0x04);
  return img;
}

constexpr Image<80> build_line() {
  Image<80> img = blank_image<80>();
  for (int k = 20; k < 60; ++k) img.cells[k] = con::make_cell(0xFA, 0x08);
  return img;
}

constexpr Image<720> kQuestionScr = build_question_scr();
constexpr Image<200> kQuestionBar = build_question_bar();
constexpr Image<7> kYN = build_y_n();
constexpr Image<80> kLine = build_line();

}  // namespace

const con::cell (&question_scr)[720] = kQuestionScr.cells;
const con::cell (&question_bar)[200] = kQuestionBar.cells;
const con::cell (&y_n)[7] = kYN.cells;
const con::cell (&line)[80] = kLine.cells;

// Cell indices are 16-bit, as offsets into the video segment are.
static con::cell& video_cell(unsigned index) {
  return FARPTR[static_cast<std::uint16_t>(index)];
}

void CHARPUT(unsigned character, unsigned attribute, unsigned x, unsigned y) {
  // Only the low byte of each argument is used.
  video_cell(y * 80 + x) =
      con::make_cell(static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(attribute));
}

void PUTARRAY(const con::cell* integer_array, unsigned size, unsigned offset) {
  for (unsigned k = 0; k < size; ++k) video_cell(offset + k) = integer_array[k];
}

void CURSOR_AT(int x, int y) {
  con::REGS regs{};
  regs.h.ah = 0x02;
  regs.h.bh = 0;
  regs.h.dh = static_cast<std::uint8_t>(y);
  regs.h.dl = static_cast<std::uint8_t>(x);
  con::int86(0x10, &regs, &regs);
}

void SETMODE(int mode) {
  // Initial display 80x25 colour (bits 5-4 = 10) in the equipment byte, so the BIOS sets
  // up a colour text mode whatever display the machine started with.
  const std::uint8_t equipment = con::peekb(0x0040, 0x0010);
  con::pokeb(0x0040, 0x0010, static_cast<std::uint8_t>((equipment & ~0x30) | 0x20));
  con::REGS regs{};
  regs.h.ah = 0x00;
  regs.h.al = static_cast<std::uint8_t>(mode);
  con::int86(0x10, &regs, &regs);
}

void QUESTION_SCREEN() {
  SETMODE(3);
  PUTARRAY(question_scr, 720, 0);
  PUTARRAY(question_bar, 200, 1140);
}

void Y_N() {
  PUTARRAY(y_n, 7, 1237);
}

void CLEAR_LINE() {
  PUTARRAY(line, 80, 1200);
}

void CLEAR_BOTTOM() {
  for (unsigned y = 9; y <= 24; ++y) {
    for (unsigned x = 0; x <= 79; ++x) CHARPUT(32, 0, x, y);
  }
}

namespace {

// mask: the character echoed for each typed one, or 0 to echo what is typed.
void read_answer(char mask) {
  char answer[kAnswerSize] = {};
  // Each key's line reaches the file at once: a program killed outright keeps it.
  con::read_line(answer, sizeof answer, mask, DRAFT_TEXT);
  if (FPTR != nullptr) con::dos_fputs(answer, FPTR);
  CLEAR_LINE();
}

}  // namespace

void GET_ANSWER() {
  read_answer(0);
}

void GET_SECRET_ANSWER() {
  read_answer('*');
}

void FANCY_LINE(std::uint8_t* line_bytes, unsigned offset) {
  con::cell row[80];
  const auto show = [&] {
    for (int k = 0; k < 80; ++k) {
      row[k] = con::make_cell(line_bytes[2 * k], line_bytes[2 * k + 1]);
    }
    PUTARRAY(row, 80, offset);
  };
  // The band moves one cell left per frame: the attribute of cell k takes that of cell k+1
  // and a new colour enters at cell 79.
  const auto shift_in = [&](std::uint8_t attribute) {
    for (int k = 0; k < 79; ++k) line_bytes[2 * k + 1] = line_bytes[2 * k + 3];
    line_bytes[2 * 79 + 1] = attribute;
    show();
    con::delay(kFancyFrameMs);
  };
  for (int k = 0; k < 80; ++k) line_bytes[2 * k + 1] = 0x08;
  show();
  for (int i = 0; i < 90; ++i) shift_in(static_cast<std::uint8_t>(colors[i] & 0xFF));
  for (int i = 0; i < 80; ++i) shift_in(0x08);
}

}  // namespace app
