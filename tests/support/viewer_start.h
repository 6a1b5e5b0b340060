// The machine and the viewer as a file display finds them: the machine reset, the renderer
// and the fader at their start values, the colour table saved for the fades.
#pragma once
#include "console/machine.h"
#include "viewer/fader.h"
#include "viewer/renderer.h"

namespace support {

inline void start_viewer() {
  con::machine_reset(true);
  view::renderer_reset();
  view::fader_reset();
  view::PALETTE_SAVE();
}

}  // namespace support
