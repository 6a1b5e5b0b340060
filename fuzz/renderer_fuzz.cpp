// Fuzz target for ANSI_WRITE: any bytes, in any renderer state, must stay inside the 65536
// cells of video memory and the scrollback store, and must leave what the plain model of the
// rules (tests/support/reference_renderer.h) leaves. Video memory is a heap block of exactly
// that size here, so the address sanitizer sees a write or read one cell outside it.
//
// Input: 8 bytes of renderer state (cursor, saved position, rows, store count, delay,
// scrollback switch, the vector scan or the portable loop for runs, colours), then texts separated
// by NUL bytes, one ANSI_WRITE each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console/machine.h"
#include "console/ports.h"
#include "tests/support/reference_renderer.h"
#include "viewer/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto memory = std::make_unique<con::cell[]>(con::kVideoCells);
  if (size < 8) return 0;

  con::machine_reset(true);
  view::renderer_reset();
  view::Renderer& r = view::renderer;
  r.video = memory.get();
  r.cursor_pos = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  r.saved_pos = static_cast<std::uint16_t>(data[2] | data[3] << 8);
  r.screen_rows = (data[4] & 1) ? 50 : 25;
  r.scrollback_off = static_cast<std::int16_t>((data[4] >> 1) & 1);
  view::renderer_scan = (data[4] & 4) ? view::RendererScan::kPortable : view::RendererScan::kVector;
  r.scrollback_rows = static_cast<std::int16_t>(data[5] * 2);  // 0-510: full stores too
  r.output_delay = static_cast<std::int16_t>(data[6] % 4);
  r.fg_color = static_cast<std::int16_t>(data[7] & 0x0f);  // 8 to 15 as other callers leave it
  r.bright = static_cast<std::int16_t>(data[7] & 0x10 ? 8 : 0);
  r.bg_color = static_cast<std::int16_t>(data[7] >> 5);
  const std::int16_t held = r.scrollback_rows;
  data += 8;
  size -= 8;

  // Each text in an allocation of its own exact size, NUL included.
  std::vector<std::vector<char>> texts;
  std::size_t start = 0;
  while (start <= size) {
    const void* nul = std::memchr(data + start, 0, size - start);
    const std::size_t end =
        nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
    std::vector<char> text(data + start, data + end);
    text.push_back('\0');
    text.shrink_to_fit();
    texts.push_back(std::move(text));
    start = end + 1;
  }

  // Both from the same start: the renderer's fields, its block of video memory (blanks), the
  // console's own video memory (which a clear screen writes) and an empty store.
  const view::Renderer begin = r;
  const auto run = [&](void (*write)(const char*)) {
    r = begin;
    std::fill(memory.get(), memory.get() + con::kVideoCells, con::make_cell(' ', 7));
    std::fill(con::video_cells(), con::video_cells() + con::kVideoCells, con::make_cell(' ', 7));
    std::memset(view::scrollback_store, 0, sizeof view::scrollback_store);
    for (const auto& t : texts) write(t.data());
  };
  static auto model_video = std::make_unique<con::cell[]>(con::kVideoCells);
  static auto model_console = std::make_unique<con::cell[]>(con::kVideoCells);
  static con::cell model_store[view::kScrollbackRows][con::kColumns];
  run(support::reference_ansi_write);
  const view::Renderer model = r;
  std::memcpy(model_video.get(), memory.get(), con::kVideoCells * sizeof(con::cell));
  std::memcpy(model_console.get(), con::video_cells(), con::kVideoCells * sizeof(con::cell));
  std::memcpy(model_store, view::scrollback_store, sizeof model_store);
  run(view::ANSI_WRITE);
  if (std::memcmp(model_video.get(), memory.get(), con::kVideoCells * sizeof(con::cell)) != 0 ||
      std::memcmp(model_console.get(), con::video_cells(), con::kVideoCells * sizeof(con::cell)) !=
          0 ||
      std::memcmp(model_store, view::scrollback_store, sizeof model_store) != 0 ||
      model.cursor_pos != r.cursor_pos || model.saved_pos != r.saved_pos ||
      model.fg_color != r.fg_color || model.bg_color != r.bg_color || model.blink != r.blink ||
      model.bright != r.bright || model.scrollback_rows != r.scrollback_rows)
    std::abort();

  // The store only grows, and only up to its 500 rows.
  if (held >= view::kScrollbackRows
          ? r.scrollback_rows != held
          : r.scrollback_rows < held || r.scrollback_rows > view::kScrollbackRows)
    std::abort();
  return 0;
}
