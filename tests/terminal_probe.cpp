// A small program for the terminal display's tests, run inside tmux: it draws a known screen
// (colours, block and symbol glyphs, a row of cells holding terminal control bytes and a
// blinking cell on row 10), writes the DOS code of every key it reads on row 4 ('k' first
// polls kbhit until the next key is there, '!' makes the program fault), and on 'q' leaves a
// known last screen. With PROBE_FILE
// set it keeps that file open and writes the codes there as well, so a test can see that they reach
// the disk when the program is ended by a signal. With PROBE_FADE set the screen is drawn in
// black and faded in over about 2.5 s, saying where the fade ends, and "FADED" is written on
// row 8 once it has.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/conio.h"
#include "console/dos_file.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/ports.h"
#include "console/vga_dac.h"

namespace {

void put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  con::machine.video.cells[y * con::kColumns + x] = con::make_cell(ch, attr);
}

// A write through a null pointer, as a bug of the program's own would make it (not caught
// first by the undefined-behaviour checker).
__attribute__((no_sanitize("undefined"))) void fault() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

void set_dac(int entry, const std::uint8_t rgb[3]) {
  con::outportb(0x3c8, static_cast<std::uint8_t>(entry));
  for (int c = 0; c < 3; ++c) con::outportb(0x3c9, rgb[c]);
}

// The first 64 entries from black to the adapter's default colours, a unit a step, after a
// moment in which the terminal has answered for the first frames and for frames of a few
// bytes (the cursor hidden and shown again).
void fade_in_from_black() {
  con::VgaDac colours{};
  con::dac_load_default(colours);
  con::delay(600);
  con::_setcursortype(con::_NOCURSOR);
  con::delay(300);
  con::_setcursortype(con::_NORMALCURSOR);
  con::delay(300);
  con::dac_fade_goal(0, 64, colours.rgb);
  for (std::uint8_t step = 1; step <= 63; ++step) {
    con::delay(40);
    for (int j = 0; j < 64; ++j) {
      std::uint8_t rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = std::min<std::uint8_t>(colours.rgb[j][c], step);
      set_dac(j, rgb);
    }
  }
  con::dac_fade_end();
  con::textattr(0x0f);
  con::gotoxy(1, 8);
  con::cprintf("FADED");
}

int probe_main(int, char**) {
  if (const char* pid_file = std::getenv("PROBE_PID_FILE")) {
    if (FILE* f = std::fopen(pid_file, "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  con::DosFile* log = nullptr;
  if (const char* path = std::getenv("PROBE_FILE")) log = con::dos_fopen(path, "w");

  const bool fade = std::getenv("PROBE_FADE") != nullptr;
  if (fade) {
    const std::uint8_t black[3] = {0, 0, 0};
    for (int j = 0; j < 64; ++j) set_dac(j, black);
  }
  con::_setcursortype(con::_NORMALCURSOR);
  con::textattr(0x1e);  // yellow on blue
  con::gotoxy(1, 1);
  con::cprintf("PROBE");
  put(0, 1, 0xdb, 0x4e);  // full block, yellow on red
  put(1, 1, 0x01, 0x0a);  // smiling face, light green
  put(2, 1, 0xb0, 0x07);  // light shade
  // Bytes that would be commands if they reached the terminal raw: OSC 0 (set the title)
  // ended by BEL, a C1 CSI, DCS and OSC, and DEL.
  const std::uint8_t hostile[] = {0x1b, ']',  '0',  ';',  'X',  0x07, 0x9b, '2',
                                  'J',  0x90, 0x9d, 0x7f, 0x1b, '[',  '2',  'J'};
  for (std::size_t i = 0; i < sizeof hostile; ++i) put(static_cast<int>(i), 2, hostile[i], 0x07);

  put(0, 9, 'B', 0x8f);  // blinking white
  if (fade) fade_in_from_black();

  con::textattr(0x07);
  con::gotoxy(1, 4);
  for (;;) {
    int k = con::getch();
    if (k == 'q') break;
    if (k == '!') fault();
    if (k == 'k') {  // a key found by polling alone, as a busy program looks for one
      while (!con::kbhit()) {
      }
      con::cprintf("k");
      continue;
    }
    if (k == 0) {
      k = con::getch();
      con::cprintf("0,%d ", k);
      if (log) con::dos_fprintf(log, "0,%d ", k);
    } else {
      con::cprintf("%d ", k);
      if (log) con::dos_fprintf(log, "%d ", k);
    }
  }
  if (log) con::dos_fclose(log);
  con::textattr(0x0c);
  con::gotoxy(1, 6);
  con::cprintf("GOODBYE");
  con::gotoxy(1, 7);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return con::run_program(argc, argv, "probe", "1", probe_main);
}
