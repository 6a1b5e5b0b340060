// Whether a window manager runs on the X server the window is shown on. Without one nobody
// answers a request for full screen, and the window must cover the screen itself.
#pragma once

namespace con {

// False only on the x11 video driver with no window manager that names itself on the root
// window (as every EWMH one does); true on every other driver.
bool window_manager_runs();

}  // namespace con
