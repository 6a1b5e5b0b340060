#include "viewer/screens.h"

#include "console/cell.h"
#include "console/conio.h"
#include "console/dos_keys.h"
#include "viewer/artwork.h"
#include "viewer/fader.h"
#include "viewer/renderer.h"
#include "viewer/screen_utils.h"

namespace view {

namespace {
// The list screen under the help box; the list screen is always 80x25.
con::cell help_save[25 * con::kColumns];
}  // namespace

void HELP_SCREEN() {
  SAVE_SCREEN(help_save);
  // The help text skips the cells between the words of rows 4-6, so blank them first.
  CLEAR_ROW(3);
  CLEAR_ROW(4);
  CLEAR_ROW(5);
  ANSI_WRITE(help_text);
  while (con::getch() != con::kEscCode) {
  }
  RESTORE_SCREEN(help_save);
}

void CREDITS_SCREEN() {
  con::textbackground(0);
  con::textcolor(15);
  FADE_OUT(10);
  con::clrscr();
  renderer.cursor_pos = 0;
  ANSI_WRITE(closing_text);
  con::gotoxy(1, 10);
  FADE_IN(10);
  con::_setcursortype(con::_NORMALCURSOR);
}

}  // namespace view
