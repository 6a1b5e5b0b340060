// The SDL window display (--display=window).
#pragma once

namespace con {

class Display;

// A new window display; it opens its window in open().
Display* make_window_display();

}  // namespace con
