// The displays by name, for the start-up.
#include "console/display.h"

namespace con {

Display* make_none_display();
// The terminal and window displays are linked only when their libraries are there.
__attribute__((weak)) Display* make_terminal_display();
__attribute__((weak)) Display* make_window_display();

Display* make_display(const std::string& name) {
  if (name == "none") return make_none_display();
  if (name == "terminal") return make_terminal_display ? make_terminal_display() : nullptr;
  if (name == "window") return make_window_display ? make_window_display() : nullptr;
  return nullptr;
}

}  // namespace con
