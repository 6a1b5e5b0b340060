// The window display as a module of its own: the programs load it when --display=window is
// chosen, so SDL2 and the libraries under it are mapped only then.
#include "console/display/window_module.h"

#include "console/display/window.h"

extern "C" con::Display* tvk_window_display() {
  return con::make_window_display();
}
