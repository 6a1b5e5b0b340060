// The help box over the list screen and the closing screen the viewer leaves behind.
#pragma once

namespace view {

// Shows the function keys over rows 3-9 until Esc, then puts the screen back cell for cell.
void HELP_SCREEN();

// Fades to the closing credits and leaves the cursor visible on row 10 for the prompt.
void CREDITS_SCREEN();

}  // namespace view
