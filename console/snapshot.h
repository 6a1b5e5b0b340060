// Snapshots of the screen: the text format below, or a PNG image for names ending in .png.
//
//   TVKSNAP 1 / rows N / cursor X Y on|off / bells N / [blink off] / palette (64 RRGGBB) /
//   text (rows lines of UTF-8 glyphs) / cells (rows lines of 320 hex digits) / end
#pragma once
#include <string>

#include "console/cell.h"

namespace con {

struct Machine;

std::string snapshot_text(const Machine& m);
// Writes a snapshot to path; false with a message on failure.
bool write_snapshot(const Machine& m, const std::string& path, std::string& error);

// The PNG writer, provided by the window display's library when it is built.
using PngWriter = bool (*)(const Machine& m, const std::string& path, std::string& error);
void set_png_writer(PngWriter w);

// Any number of rows of cells (80 unless columns says) as a PNG picture, 9 pixels a column
// and 16 lines a row, with the VGA font (or the machine's loaded one) in the machine's
// colours and blink setting (blinking characters shown). From the same library as the PNG
// snapshots; without it, false with a message.
using PngCellsWriter = bool (*)(const Machine& m, const cell* cells, int rows, int columns,
                                const std::string& path, std::string& error);
void set_png_cells_writer(PngCellsWriter w);
bool write_png_cells(const Machine& m, const cell* cells, int rows, const std::string& path,
                     std::string& error, int columns = kColumns);

}  // namespace con
