// The role menu: the logo screen with six role boxes; Left and Right move the highlight (a
// bar) with wrap-around, Enter or Space runs an application for the role, Esc says goodbye.
#include "application/menu.h"

#include <cstring>

#include "application/artwork.h"
#include "application/closing_screens.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "application/questionnaires.h"
#include "console/conio.h"
#include "console/dos_keys.h"

namespace app {

namespace {

using con::cell;
using con::make_cell;

constexpr int label_length(const char* label) {
  int n = 0;
  while (label[n] != '\0') ++n;
  return n;
}

// A box or bar holds its label with two cells on either side.
constexpr int box_width(const char* label) {
  return label_length(label) + 4;
}

// Corners lit from the top left and the bottom right, lines fading to dark grey between.
constexpr RoleImage make_box(const char* label) {
  RoleImage img{};
  const int w = box_width(label);
  img.row[0][0] = make_cell(0xDA, 0x0F);
  for (int i = 1; i < w - 1; ++i) img.row[0][i] = make_cell(0xC4, i <= 2 ? 0x07 : 0x08);
  img.row[0][w - 1] = make_cell(0xBF, 0x08);
  img.row[1][0] = make_cell(0xB3, 0x07);
  img.row[1][1] = make_cell(' ', 0x07);
  for (int i = 0; i < w - 4; ++i) {
    img.row[1][2 + i] = make_cell(static_cast<std::uint8_t>(label[i]), 0x0F);
  }
  img.row[1][w - 2] = make_cell(' ', 0x0F);
  img.row[1][w - 1] = make_cell(0xB3, 0x07);
  img.row[2][0] = make_cell(0xC0, 0x08);
  for (int i = 1; i < w - 1; ++i) img.row[2][i] = make_cell(0xC4, i >= w - 3 ? 0x07 : 0x08);
  img.row[2][w - 1] = make_cell(0xD9, 0x0F);
  return img;
}

constexpr RoleImage make_bar(const char* label) {
  RoleImage img{};
  const int w = box_width(label);
  for (int i = 0; i < w; ++i) {
    img.row[0][i] = make_cell(0xDC, 0x0F);
    img.row[1][i] = make_cell(' ', i < 2 ? 0x7F : 0x70);
    img.row[2][i] = make_cell(0xDF, 0x08);
  }
  for (int i = 0; i < w - 4; ++i) {
    img.row[1][2 + i] = make_cell(static_cast<std::uint8_t>(label[i]), 0x70);
  }
  return img;
}

constexpr const char* kLabels[6] = {"ARTIST", "MUSICIAN", "WRITER",
                                    "CODER",  "COURIER",  "DISTRO SITE"};
constexpr int kColumns[6] = {4, 15, 28, 39, 49, 61};
constexpr int kRoleTop = 20;  // rows 20-22

constexpr const char* kTitle = "A P P L i C A T i O N  G E N E R A T O R";

}  // namespace

constexpr RoleImage artn = make_box(kLabels[0]), musicn = make_box(kLabels[1]),
                    writern = make_box(kLabels[2]), coden = make_box(kLabels[3]),
                    courn = make_box(kLabels[4]), siten = make_box(kLabels[5]);
constexpr RoleImage arty = make_bar(kLabels[0]), musicy = make_bar(kLabels[1]),
                    writery = make_bar(kLabels[2]), codey = make_bar(kLabels[3]),
                    coury = make_bar(kLabels[4]), sitey = make_bar(kLabels[5]);

namespace {

constexpr const RoleImage* kBoxes[6] = {&artn, &musicn, &writern, &coden, &courn, &siten};
constexpr const RoleImage* kBars[6] = {&arty, &musicy, &writery, &codey, &coury, &sitey};

constexpr std::array<cell, 1840> make_mainm() {
  std::array<cell, 1840> img{};
  img.fill(make_cell(' ', 0x07));
  for (std::size_t i = 0; i < std::size(menu_logo); ++i) img[i] = menu_logo[i];
  for (int i = 0; kTitle[i] != '\0'; ++i) {
    img[static_cast<std::size_t>(19 * 80 + 20 + i)] =
        make_cell(static_cast<std::uint8_t>(kTitle[i]), 0x0F);
  }
  for (std::size_t i = 0; i < std::size(menu_logo_row19); ++i) {
    img[19 * 80 + 66 + i] = menu_logo_row19[i];
  }
  for (int r = 0; r < 6; ++r) {
    const int w = box_width(kLabels[r]);
    for (int row = 0; row < 3; ++row) {
      for (int i = 0; i < w; ++i) {
        img[static_cast<std::size_t>((kRoleTop + row) * 80 + kColumns[r] + i)] =
            kBoxes[r]->row[row][i];
      }
    }
  }
  return img;
}

void bell() {
  con::stdout_putc(7);
}

void draw_role(const RoleImage& img, int role) {
  const Role& r = roles[role - 1];
  for (int row = 0; row < 3; ++row) {
    PUTARRAY(img.row[row], static_cast<unsigned>(r.width),
             static_cast<unsigned>((kRoleTop + row) * 80 + r.column));
  }
}

// The two neighbours become boxes again, then the role becomes the bar.
void highlight(int role, int first_neighbour, int second_neighbour) {
  draw_role(*kBoxes[first_neighbour - 1], first_neighbour);
  draw_role(*kBoxes[second_neighbour - 1], second_neighbour);
  draw_role(*kBars[role - 1], role);
}

void select_role() {
  const Role& r = roles[BARNUM - 1];
  std::strcpy(FILE_EXT, r.file_ext);
  FILL_OUT_ALL();
  r.questionnaire();
}

}  // namespace

const Role roles[6] = {
    {kLabels[0], kColumns[0], box_width(kLabels[0]), "-art.app", FILL_OUT_ARTIST},
    {kLabels[1], kColumns[1], box_width(kLabels[1]), "-comp.app", FILL_OUT_MUSICIAN},
    {kLabels[2], kColumns[2], box_width(kLabels[2]), "-lit.app", FILL_OUT_WRITER},
    {kLabels[3], kColumns[3], box_width(kLabels[3]), "-code.app", FILL_OUT_CODER},
    {kLabels[4], kColumns[4], box_width(kLabels[4]), "-cour.app", FILL_OUT_COURIER},
    {kLabels[5], kColumns[5], box_width(kLabels[5]), "-site.app", FILL_OUT_DIST},
};

constexpr std::array<cell, 1840> mainm = make_mainm();

void DRAW_MAIN() {
  SETMODE(3);
  PUTARRAY(mainm.data(), 1840, 0);
}

void MAIN_1() {
  highlight(1, 2, 6);
}
void MAIN_2() {
  highlight(2, 1, 3);
}
void MAIN_3() {
  highlight(3, 2, 4);
}
void MAIN_4() {
  highlight(4, 3, 5);
}
void MAIN_5() {
  highlight(5, 4, 6);
}
void MAIN_6() {
  highlight(6, 5, 1);
}

void MAIN() {
  static void (*const kHighlights[6])() = {MAIN_1, MAIN_2, MAIN_3, MAIN_4, MAIN_5, MAIN_6};
  STARTING_CREDITS();
  for (;;) {
    DRAW_MAIN();
    bool selected = false;
    while (!selected) {
      kHighlights[BARNUM - 1]();
      const int key = con::getch();
      if (key == 0) {
        const int scan = con::getch();
        if (scan == con::plain_scan(con::DosKey::right)) {
          BARNUM = BARNUM == 6 ? 1 : BARNUM + 1;
        } else if (scan == con::plain_scan(con::DosKey::left)) {
          BARNUM = BARNUM == 1 ? 6 : BARNUM - 1;
        } else {
          bell();
        }
      } else if (key == con::kEnterCode || key == con::kSpaceCode) {
        select_role();
        selected = true;
      } else if (key == con::kEscCode) {
        CLOSE_UP();
      } else {
        bell();  // Ctrl-C included: only Esc leaves the menu
      }
    }
  }
}

}  // namespace app
