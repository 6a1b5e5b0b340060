#include "viewer/screen_utils.h"

#include <cstdint>
#include <cstring>

#include "console/conio.h"
#include "console/dos_keys.h"
#include "viewer/renderer.h"

namespace view {

namespace {

constexpr int kBackspace = con::kBackspaceCode;
constexpr int kEnter = con::kEnterCode;
constexpr int kWhite = 15;
constexpr unsigned kSweepPace = 60;  // ms per highlight step

// Foreground of the seven cells around the highlight, from its left end to its right end.
// Going right the highlight is three cells wide, going left five.
struct SweepColours {
  int offset[7];
  int bright[7];  // 1: colour + 8; 2: white; 0: the plain colour
};
constexpr SweepColours kRightward = {{-3, -2, -1, 0, 1, 2, 3}, {0, 0, 1, 2, 1, 0, 0}};
constexpr SweepColours kLeftward = {{3, 2, 1, 0, -1, -2, -3}, {0, 1, 1, 2, 1, 1, 0}};

using schar = signed char;
schar to_upper(schar c) {
  return (c >= 'a' && c <= 'z') ? static_cast<schar>(c - 'a' + 'A') : c;
}
schar to_lower(schar c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<schar>(c - 'A' + 'a') : c;
}

void draw_sweep(const SweepColours& sweep, int i, int start, int row, const char* text,
                int colour) {
  for (int k = 0; k < 7; ++k) {
    const int index = i + sweep.offset[k];
    int fg = colour;
    if (sweep.bright[k] == 1) fg = colour + 8;
    if (sweep.bright[k] == 2) fg = kWhite;
    renderer.fg_color = static_cast<std::int16_t>(fg);
    PUT_CELL(start + index, row, static_cast<std::uint8_t>(text[index]));
  }
}

// One highlight step: the pause, then the key if one is waiting.
bool step_done() {
  con::delay(kSweepPace);
  if (!con::kbhit()) return false;
  con::getch();
  return true;
}

}  // namespace

void INPUT_FIELD(int max_length, char* buffer, int offset, int mode) {
  int count = 0;
  for (;;) {
    // Key codes are taken as signed characters: 128-255 are negative and never stored.
    schar code = static_cast<schar>(con::getch());
    const bool refused = mode == kFieldDigits && (code < '0' || code > '9');
    if (mode == kFieldUpper) code = to_upper(code);
    if (mode == kFieldLower) code = to_lower(code);
    if (code == kBackspace && count > 0) {
      con::stdout_write("\b \b");
      --count;
    }
    if (code >= 20 && code <= 126 && count < max_length && !refused) {
      con::cprintf("%c", code);
      buffer[offset + count] = static_cast<char>(code);
      ++count;
    }
    if (code == kEnter) {
      buffer[offset + count] = '\0';
      return;
    }
  }
}

void PATH_DIR(char* path) {
  char* last = std::strrchr(path, '\\');
  if (last) {
    last[1] = '\0';
  } else {
    path[0] = '\0';
  }
}

void PUT_STRING(int column, int row, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) {
    PUT_CELL(column + i, row, static_cast<std::uint8_t>(text[i]));
  }
}

void PRESS_A_KEY(int row, const char* text, int colour) {
  const int n = static_cast<int>(std::strlen(text));
  const int start = 40 - n / 2;
  renderer.fg_color = static_cast<std::int16_t>(colour);
  renderer.bg_color = 0;
  renderer.blink = 0;
  renderer.bright = 0;
  PUT_STRING(start, row, text);

  // A text of 6 characters or fewer leaves both sweeps without a step; the prompt then
  // waits in the plain colour, looking for the key at the sweep's pace.
  const bool sweeps = n > 6;
  while (!con::kbhit()) {
    if (!sweeps) {
      con::delay(kSweepPace);
      continue;
    }
    for (int i = 3; i < n - 3; ++i) {
      draw_sweep(kRightward, i, start, row, text, colour);
      if (step_done()) return;
    }
    for (int i = n - 4; i > 3; --i) {
      draw_sweep(kLeftward, i, start, row, text, colour);
      if (step_done()) return;
    }
  }
  con::getch();
}

void SAVE_SCREEN(con::cell* buffer) {
  std::memcpy(buffer, renderer.video,
              sizeof(con::cell) * static_cast<std::size_t>(renderer.screen_rows) * con::kColumns);
}

void RESTORE_SCREEN(const con::cell* buffer) {
  std::memcpy(renderer.video, buffer,
              sizeof(con::cell) * static_cast<std::size_t>(renderer.screen_rows) * con::kColumns);
}

void CLEAR_ROW(int row) {
  renderer.bg_color = 0;
  for (int column = 0; column < con::kColumns; ++column) PUT_CELL(column, row, ' ');
}

}  // namespace view
