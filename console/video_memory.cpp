#include "console/video_memory.h"

namespace con {

void video_reset(VideoMemory& v) {
  for (cell& c : v.cells) c = make_cell(' ', 0x07);
  v.rows = 25;
  v.mode = 3;
  v.cursor_x = 0;
  v.cursor_y = 0;
  v.cursor_shape = CursorShape::normal;
}

}  // namespace con
