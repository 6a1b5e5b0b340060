#include "console/conio.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "console/bios_video.h"
#include "console/display.h"
#include "console/dos_keys.h"
#include "console/machine.h"
#include "console/ways_out.h"

namespace con {

namespace {

VideoMemory& video() {
  return machine.video;
}

cell& cell_at(int x, int y) {
  return video().cells[static_cast<std::uint16_t>(y * kColumns + x)];
}

// Moves the visible rows up by one and blanks the last in the given attribute.
void scroll_screen(std::uint8_t attr) {
  VideoMemory& v = video();
  for (int y = 1; y < v.rows; ++y)
    for (int x = 0; x < kColumns; ++x) cell_at(x, y - 1) = cell_at(x, y);
  for (int x = 0; x < kColumns; ++x) cell_at(x, v.rows - 1) = make_cell(' ', attr);
}

void line_feed(std::uint8_t attr) {
  VideoMemory& v = video();
  if (++v.cursor_y >= v.rows) {
    v.cursor_y = v.rows - 1;
    scroll_screen(attr);
  }
}

void advance_cursor(std::uint8_t attr) {
  VideoMemory& v = video();
  if (++v.cursor_x >= kColumns) {
    v.cursor_x = 0;
    line_feed(attr);
  }
}

void ring_bell() {
  ++machine.bells;
}

void console_putc(char ch) {
  VideoMemory& v = video();
  const auto c = static_cast<std::uint8_t>(ch);
  switch (c) {
    case '\a':
      ring_bell();
      break;
    case '\b':
      if (v.cursor_x > 0) --v.cursor_x;
      break;
    case '\r':
      v.cursor_x = 0;
      break;
    case '\n':
      line_feed(machine.text_attr);
      break;
    default:
      cell_at(v.cursor_x, v.cursor_y) = make_cell(c, machine.text_attr);
      advance_cursor(machine.text_attr);
  }
}

bool rectangle_ok(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && left <= right && top <= bottom && right <= kColumns &&
         bottom <= video().rows;
}

}  // namespace

void gotoxy(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > video().rows) return;
  video().cursor_x = column - 1;
  video().cursor_y = row - 1;
}

int wherex() {
  return video().cursor_x + 1;
}
int wherey() {
  return video().cursor_y + 1;
}

void textcolor(int colour) {
  machine.text_attr = static_cast<std::uint8_t>((machine.text_attr & 0x70) | (colour & 0x8f));
}

void textbackground(int colour) {
  machine.text_attr = static_cast<std::uint8_t>((machine.text_attr & 0x8f) | ((colour & 7) << 4));
}

void textattr(int attribute) {
  machine.text_attr = static_cast<std::uint8_t>(attribute);
}

int cprintf(const char* format, ...) {
  char buf[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return n;
  const int shown = n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1;
  for (int i = 0; i < shown; ++i) console_putc(buf[i]);
  return shown;
}

int cputs(const char* text) {
  int n = 0;
  for (; text[n]; ++n) console_putc(text[n]);
  return n;
}

void clrscr() {
  for (int y = 0; y < video().rows; ++y)
    for (int x = 0; x < kColumns; ++x) cell_at(x, y) = make_cell(' ', machine.text_attr);
  video().cursor_x = 0;
  video().cursor_y = 0;
}

int gettext(int left, int top, int right, int bottom, cell* buf) {
  if (!rectangle_ok(left, top, right, bottom)) return 0;
  for (int y = top - 1; y < bottom; ++y)
    for (int x = left - 1; x < right; ++x) *buf++ = cell_at(x, y);
  return 1;
}

int puttext(int left, int top, int right, int bottom, const cell* buf) {
  if (!rectangle_ok(left, top, right, bottom)) return 0;
  for (int y = top - 1; y < bottom; ++y)
    for (int x = left - 1; x < right; ++x) cell_at(x, y) = *buf++;
  return 1;
}

void textmode(int mode) {
  VideoMemory& v = video();
  if (mode == C4350) {
    // Loading the 8x8 font doubles the rows without a mode set: memory and colours stay.
    v.rows = 50;
    return;
  }
  if (v.rows == 25 && v.mode == 3) return;
  INT10_SetVideoMode(3);
}

void _setcursortype(int type) {
  switch (type) {
    case _NOCURSOR:
      video().cursor_shape = CursorShape::hidden;
      break;
    case _SOLIDCURSOR:
      video().cursor_shape = CursorShape::solid;
      break;
    default:
      video().cursor_shape = CursorShape::normal;
  }
}

namespace {
KeyWaitWatch key_wait_watch = nullptr;
}

void set_key_wait_watch(KeyWaitWatch watch) {
  key_wait_watch = watch;
}

int getch() {
  if (key_wait_watch != nullptr) {
    for (;;) {
      const std::uint64_t deadline =
          key_wait_watch(clock_now_us(machine.clock), machine.last_read_us);
      if (deadline == 0) break;
      if (keyboard_wait_until(machine, deadline)) {
        const std::uint64_t now = clock_now_us(machine.clock);
        key_wait_watch(now, now);  // a key has come: the watch hears of it before it acts
        return keyboard_take(machine);
      }
    }
  }
  keyboard_wait(machine);
  return keyboard_take(machine);
}

int kbhit() {
  return keyboard_poll(machine) ? 1 : 0;
}

bool take_key(int code) {
  return keyboard_take_code(machine, static_cast<std::uint8_t>(code));
}

void delay(unsigned milliseconds) {
  machine_sync(machine);
  const std::uint64_t until = clock_now_us(machine.clock) + std::uint64_t{milliseconds} * 1000;
  if (machine.display && !machine.clock.is_virtual) {
    while (clock_now_us(machine.clock) < until) {
      machine.display->poll_input(machine, until);
      answer_signals();
    }
  } else {
    clock_wait_until(machine.clock, until);
  }
}

void stdout_putc(int ch) {
  VideoMemory& v = video();
  const auto c = static_cast<std::uint8_t>(ch);
  switch (c) {
    case 7:
      ring_bell();
      break;
    case 8:
      if (v.cursor_x > 0) --v.cursor_x;
      break;
    case 13:
      v.cursor_x = 0;
      break;
    case 10:  // standard output is a text stream: a line end is CR LF
      v.cursor_x = 0;
      line_feed(0x07);
      break;
    default: {
      cell& target = cell_at(v.cursor_x, v.cursor_y);
      target = make_cell(c, cell_attr(target));
      advance_cursor(0x07);
    }
  }
}

void stdout_write(const char* text) {
  while (*text) stdout_putc(static_cast<unsigned char>(*text++));
}

void end_by_ctrl_c() {
  stdout_write("^C\n");
  exit(kCtrlCStatus);
}

void read_line(char* buf, std::size_t size, char mask, void (*typed)(const char*, std::size_t)) {
  std::size_t n = 0;
  bool changed = false;
  while (true) {
    if (typed != nullptr && changed) {
      typed(buf, n);
      changed = false;
    }
    const int c = getch();
    if (c == 0) {
      getch();  // the scan code of an extended key: no meaning in line input
      continue;
    }
    if (c == kEnterCode) break;
    if (c == kCtrlCCode) end_by_ctrl_c();
    if (c == kBackspaceCode) {
      if (n > 0) {
        --n;
        changed = true;
        stdout_write("\b \b");
      }
      continue;
    }
    if (c == kEscCode) {
      changed = n > 0;
      for (; n > 0; --n) stdout_write("\b \b");
      continue;
    }
    if (c < kSpaceCode && c != kTabCode) continue;
    if (n + 1 >= size) {
      ring_bell();
      continue;
    }
    buf[n++] = static_cast<char>(c);
    changed = true;
    stdout_putc(mask ? mask : c == kTabCode ? ' ' : c);
  }
  if (size > 0) buf[n] = '\0';
  stdout_write("\n");
}

std::time_t time(std::time_t* out) {
  const std::time_t t = machine.clock.is_virtual
                            ? static_cast<std::time_t>(clock_now_us(machine.clock) / 1000000)
                            : std::time(nullptr);
  if (out) *out = t;
  return t;
}

void srand(unsigned seed) {
  machine.rand_seed = seed;
}

int rand() {
  machine.rand_seed = machine.rand_seed * 22695477u + 1u;
  return static_cast<int>((machine.rand_seed >> 16) & 0x7fff);
}

}  // namespace con
