// The essay editor: nine rows of 67 columns written straight into video memory, read back
// through the BIOS and appended to the application file.
#pragma once

namespace app {

// Runs the editor until Ctrl-Z (essay saved, closing screens shown) or Esc (essay
// abandoned). Either way the application file is closed on return.
void ESSAY();

}  // namespace app
