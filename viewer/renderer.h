// The viewer's ANSI renderer: interprets text with a small set of ANSI sequences straight
// into video memory at a cursor of its own, and keeps the rows that scroll off the top.
#pragma once
#include <cstdint>

#include "console/cell.h"
#include "console/ports.h"

namespace view {

constexpr int kScrollbackRows = 500;

struct Renderer {
  con::cell* video = con::video_cells();  // where cells are written
  std::uint16_t screen_rows = 25;         // visible rows, 25 or 50
  std::uint16_t cursor_pos = 0;           // cell index of the next character
  std::uint16_t saved_pos = 0;            // ESC [ s / ESC [ u
  std::int16_t fg_color = 7;              // PC colour order, 0-7 (8 from other callers)
  std::int16_t bg_color = 0;              // 0-7
  std::int16_t blink = 0;                 // 0 or 1
  std::int16_t bright = 0;                // 0 or 8
  std::int16_t output_delay = 0;          // ms to wait before every 20th byte written
  std::int16_t scrollback_off = 0;        // 1: rows scrolling off the top are dropped
  std::int16_t scrollback_rows = 0;       // rows held in scrollback_store
};

extern Renderer renderer;

// Told of every row that scrolls off the top, stored or not (a whole-file export keeps them
// all); nullptr for none.
using RowSink = void (*)(const con::cell* row);
extern RowSink row_sink;
// Called after every output-delay wait, nullptr for none. It may change output_delay, which the
// rest of the text follows (a file display that Esc finishes at once).
using DelayHook = void (*)();
extern DelayHook after_delay;
extern con::cell scrollback_store[kScrollbackRows][con::kColumns];

// How ANSI_WRITE writes runs of plain characters: with the vector scan (16 at a time with SSE2
// on x86-64), or a byte at a time as any machine does. Both give the same cells; tests and the
// benchmark set it to compare them.
enum class RendererScan { kVector, kPortable };
extern RendererScan renderer_scan;

// Start values, an empty store.
void renderer_reset();

void ANSI_WRITE(const char* text);
void SCROLL_UP();
void PUT_CELL(int column, int row, std::uint8_t character);

}  // namespace view
