// The essay editor: nine rows of 67 columns written straight into video memory, read back
// through the BIOS and appended to the application file.
#pragma once
#include <array>
#include <cstdint>

#include "console/cell.h"

namespace app {

// The edit area: rows 13-21, columns 7-73.
constexpr int kEssayLeft = 7;
constexpr int kEssayRight = 73;
constexpr int kEssayTop = 13;
constexpr int kEssayBottom = 21;

struct EssayState {
  int x = kEssayLeft;          // column of the editing position, 7-73
  int y = kEssayTop;           // row of the editing position, 13-21
  int insert = 0;              // 1 insert mode, 0 overwrite mode
  std::uint8_t character = 0;  // the key code just read
};
extern EssayState essay;

extern const std::array<con::cell, 1200> essay_screen;  // rows 10-24, placed at offset 800
extern con::cell insvar[5];  // the insert indicator, placed at offset 1911

// Runs the editor until Ctrl-Z (essay saved, closing screens shown) or Esc (essay
// abandoned). Either way the application file is closed on return.
void ESSAY();

void ESSAY_DRAW();
// Shows "[INS]" for 1, blanks for any other value.
void INS(int insert);
// The character under the hardware cursor, read through the BIOS.
std::uint8_t GETCHARACTER();
// Appends the essay section to FPTR and closes it. False when the file could not be
// written in full.
bool SAVE_ESSAY();

}  // namespace app
