// Small screen operations around the renderer: the one-line input field of the settings, the
// directory part of a path, strings and blank rows written through PUT_CELL, the shimmering
// key prompt, and whole-screen copies.
#pragma once
#include "console/cell.h"

namespace view {

// Modes of INPUT_FIELD; any other value converts and restricts nothing.
constexpr int kFieldUpper = 1;
constexpr int kFieldLower = 2;
constexpr int kFieldDigits = 3;

// Reads keys until Enter into buffer[offset...], echoing at the console cursor in the
// console's text colours; keeps at most max_length characters and ends them with a NUL.
// The buffer holds offset + max_length + 1 bytes.
void INPUT_FIELD(int max_length, char* buffer, int offset, int mode);

// Cuts the path behind its last backslash; no backslash leaves the empty string.
void PATH_DIR(char* path);

// The text in consecutive cells from (column, row), in the renderer's colours, unclipped.
void PUT_STRING(int column, int row, const char* text);

// The text centred on the row in foreground colour with a highlight sweeping over it until a
// key is pressed. Reads exactly one code of that key and leaves the renderer in the plain
// colour (foreground colour, background 0, no blink, no bright).
void PRESS_A_KEY(int row, const char* text, int colour);

// screen_rows x 80 cells of video memory to or from buffer, row-major.
void SAVE_SCREEN(con::cell* buffer);
void RESTORE_SCREEN(const con::cell* buffer);

// 80 spaces on the row; the background becomes black and stays black.
void CLEAR_ROW(int row);

}  // namespace view
