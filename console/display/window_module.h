// What the window module offers the program that loads it: one entry, by this name, that
// makes a new window display.
#pragma once

namespace con {
class Display;
}

extern "C" con::Display* tvk_window_display();

namespace con {
constexpr const char* kWindowModuleEntry = "tvk_window_display";
}
