// Fuzz target for ANSI_WRITE: any bytes, in any renderer state, must stay inside the 65536
// cells of video memory and the scrollback store. Video memory is a heap block of exactly that
// size here, so the address sanitizer sees a write or read one cell outside it.
//
// Input: 8 bytes of renderer state (cursor, saved position, rows, store count, delay,
// scrollback switch), then texts separated by NUL bytes, one ANSI_WRITE each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console/machine.h"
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
  r.scrollback_rows = static_cast<std::int16_t>(data[5] * 2);  // 0-510: full stores too
  r.output_delay = static_cast<std::int16_t>(data[6] % 4);
  const std::int16_t held = r.scrollback_rows;
  data += 8;
  size -= 8;

  // Each text in an allocation of its own exact size, NUL included.
  std::size_t start = 0;
  while (start <= size) {
    const void* nul = std::memchr(data + start, 0, size - start);
    const std::size_t end =
        nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
    std::vector<char> text(data + start, data + end);
    text.push_back('\0');
    text.shrink_to_fit();
    view::ANSI_WRITE(text.data());
    start = end + 1;
  }

  // The store only grows, and only up to its 500 rows.
  if (held >= view::kScrollbackRows
          ? r.scrollback_rows != held
          : r.scrollback_rows < held || r.scrollback_rows > view::kScrollbackRows)
    std::abort();
  return 0;
}
