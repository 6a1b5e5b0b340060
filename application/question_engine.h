// The bottom layer of the application generator: direct video writes, the two BIOS video
// calls, the question screen with its answer field, and the colour sweep of the credit and
// closing lines.
#pragma once
#include <cstdint>

#include "console/cell.h"

namespace app {

// The first cell of text video memory (B800:0000); cell (x, y) is element y * 80 + x.
extern con::cell* const FARPTR;

// The colour sequence of FANCY_LINE: 15 x 04h, 15 x 0Ch, 15 x 08h, twice.
extern const int colors[90];

// Screen images of the question screen.
extern const con::cell (&question_scr)[720];  // logo, rows 0-8, placed at offset 0
extern const con::cell (&question_bar)[200];  // rules and answer field, at offset 1140
extern const con::cell (&y_n)[7];             // the Y / N box, placed at offset 1237
extern const con::cell (&line)[80];           // row 15 as the question screen leaves it

// Offsets and sizes the callers share.
constexpr unsigned kQuestionRowOffset = 1040;  // row 13: the question line
constexpr int kAnswerX = 20;                   // the answer field starts at (20, 15)
constexpr int kAnswerY = 15;
constexpr int kAnswerSize = 40;  // the answer buffer: 39 characters and the terminator

void CHARPUT(unsigned character, unsigned attribute, unsigned x, unsigned y);
void PUTARRAY(const con::cell* integer_array, unsigned size, unsigned offset);
void CURSOR_AT(int x, int y);
void SETMODE(int mode);

void QUESTION_SCREEN();
void Y_N();
// Reads one typed answer at the cursor and appends it to FPTR (nothing when FPTR is not
// open), then restores the answer field. Ctrl-C ends the program with the file flushed.
void GET_ANSWER();
// Same, with the typed text echoed as asterisks (a password); the file gets it as typed.
void GET_SECRET_ANSWER();
void CLEAR_LINE();
void CLEAR_BOTTOM();
// line: 80 cells as 160 bytes (character, attribute, ...); offset: cell offset of the row.
// Every attribute byte of line is 08h when it returns.
void FANCY_LINE(std::uint8_t* line, unsigned offset);

// Milliseconds between two frames of FANCY_LINE.
constexpr unsigned kFancyFrameMs = 5;

}  // namespace app
