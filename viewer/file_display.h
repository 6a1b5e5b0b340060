// Showing one art file: the file drawn through the renderer in 25 or 50 rows, the rows that
// scroll off kept in the scrollback store, then a browse through the store (or a key prompt
// with scrollback off), and the way back to the 80x25 list screen behind fades.
#pragma once

namespace con {
struct DosFile;
}

namespace view {

struct SauceRecord;

constexpr int kPieceSize = 1500;  // one piece of a file: at most 1499 bytes and a NUL
constexpr int kPageStep = 12;     // rows per PgUp and PgDn

// path: a DOS path (directory with its backslash, then the name). mode: 25 or 50 rows.
// Returns with the list screen as it was, in 80x25 with screen_rows 25, faded in. A file
// that does not open leaves everything as it was.
void VIEW_FILE(const char* path, int mode);
// The same with the file's SAUCE record as the list read it (bright backgrounds, Tab), so
// the file is not opened for it again.
void VIEW_FILE(const char* path, int mode, const SauceRecord& record);

// An empty scrollback store and the renderer at the top left in light grey on black: how
// every file starts.
void start_drawing();

// The whole file, read as text in pieces, through ANSI_WRITE at the renderer's state.
void draw_file(con::DosFile* f);

// Pages through the scrollback store until Esc.
void SCROLLBACK_VIEW();

}  // namespace view
