// The displays by name, for the start-up.
#pragma once
#include <string>

namespace con {

class Display;

// Makes the display of that name ("none", "terminal", "window"), or nullptr if unknown or
// unavailable; why then says what is missing, when that is known.
Display* make_display(const std::string& name, std::string& why);

}  // namespace con
