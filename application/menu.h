// The driver of the application generator and its role menu: six roles side by side under
// the logo, one of them highlighted as a bar.
#pragma once
#include <array>

#include "console/cell.h"

namespace app {

// A role's box (not highlighted) or bar (highlighted): three rows, top first, of the role's
// width; cells past the width are unused.
struct RoleImage {
  con::cell row[3][15];
};

struct Role {
  const char* label;     // as the menu shows it
  int column;            // first column of its box
  int width;             // length of the label plus 4
  const char* file_ext;  // suffix of its application file
  void (*questionnaire)();
};

// Indexed by BARNUM - 1.
extern const Role roles[6];

extern const RoleImage artn, musicn, writern, coden, courn, siten;  // boxes: artn.row[0] is artn_1
extern const RoleImage arty, musicy, writery, codey, coury, sitey;  // bars

// The menu screen, rows 0-22: logo, title and every role as a box.
extern const std::array<con::cell, 1840> mainm;

// Never returns: the program ends in CLOSE_UP.
[[noreturn]] void MAIN();
void DRAW_MAIN();
void MAIN_1();
void MAIN_2();
void MAIN_3();
void MAIN_4();
void MAIN_5();
void MAIN_6();

}  // namespace app
