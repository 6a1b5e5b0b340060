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
extern con::cell scrollback_store[kScrollbackRows][con::kColumns];

// The instructions ANSI_WRITE reads texts with: SSE2 (or plain C++ off x86-64), AVX2 with BMI
// (x86-64-v3), or AVX-512 (F, BW, VL, VBMI2) besides. Set at start to the best the machine has;
// tests set it to compare them. Each needs what the one before it needs.
enum class RendererPath { kBaseline, kAvx2, kAvx512 };
RendererPath best_renderer_path();
bool renderer_path_runs(RendererPath path);  // in this build, on this machine
extern RendererPath renderer_path;

// Start values, an empty store.
void renderer_reset();

void ANSI_WRITE(const char* text);
void SCROLL_UP();
void PUT_CELL(int column, int row, std::uint8_t character);

}  // namespace view
