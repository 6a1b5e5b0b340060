// The console library the programs are written against: cursor, colours, formatted output,
// rectangles of cells, text modes, keys, delays, standard output and line input, random
// numbers, and exit (the ways out's, ways_out.h). Console positions (gotoxy, gettext, puttext)
// count from 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "console/cell.h"
#include "console/ways_out.h"  // exit(), the program's own end

namespace con {

enum TextMode : int { C80 = 3, C4350 = 64 };
enum CursorType : int { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };

void gotoxy(int column, int row);
int wherex();
int wherey();
void textcolor(int colour);       // 0-15 (bit 7 of the argument is blink, as in conio)
void textbackground(int colour);  // 0-7
void textattr(int attribute);
// printf formats as the C library has them; output goes into video memory at the cursor in
// the text colours, wrapping at column 80 and scrolling the screen at its last row.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* text);
void clrscr();
// Rectangles, inclusive, 1-based; buf holds (right-left+1)*(bottom-top+1) cells, row-major.
int gettext(int left, int top, int right, int bottom, cell* buf);
int puttext(int left, int top, int right, int bottom, const cell* buf);
void textmode(int mode);
void _setcursortype(int type);

int getch();  // next key code, waiting for one; an extended key as 0 then its scan code
int kbhit();  // non-zero while a key waits; consumes nothing
// Takes a waiting keystroke of this one code out of the keyboard buffer, leaving the others;
// false when none waits. Reads no key of the display, as a program busy drawing would not.
bool take_key(int code);
// While getch waits for a key, the watch is asked (with the clock's time and that of the last
// key read, in microseconds) when it next wants to act: it returns that moment, or 0 for
// never; when the moment comes without a key, it is asked again. Once a key has come it is
// told so, with that moment as the last key's, before getch returns. nullptr removes it.
using KeyWaitWatch = std::uint64_t (*)(std::uint64_t now_us, std::uint64_t last_key_us);
void set_key_wait_watch(KeyWaitWatch watch);
void delay(unsigned milliseconds);

// Standard output to the console: 7 rings the bell, 8 moves the cursor one cell left, CR and
// LF move it, every other byte overwrites the cell under the cursor keeping its colour.
void stdout_putc(int c);
void stdout_write(const char* text);

// Line input from the console with DOS line editing: echo at the cursor, Backspace deletes,
// Esc clears the line, Enter ends it (the end is echoed, not stored), Ctrl-C ends the
// program with kCtrlCStatus. At most size-1 characters are kept; each further one rings the bell.
// Tab is kept (echoed as a blank); other control codes and extended keys are ignored. With a mask,
// every kept character is echoed as the mask instead (a password).
// typed, when given, hears of the line so far (not terminated) each time it changes.
void read_line(char* buf, std::size_t size, char mask = 0,
               void (*typed)(const char* line, std::size_t length) = nullptr);
constexpr int kCtrlCStatus = 130;

// Ctrl-C typed where a program reads keys: "^C" echoed, and the program ended with
// kCtrlCStatus (the status a shell gives a program the user stopped).
[[noreturn]] void end_by_ctrl_c();

std::time_t time(std::time_t* out);
void srand(unsigned seed);
int rand();  // 0-32767

}  // namespace con
