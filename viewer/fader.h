// Fades of the VGA colour table: the whole text screen goes to black and back by moving the
// intensities of DAC entries 0-63 one unit per step, without touching video memory.
#pragma once
#include <cstdint>

namespace view {

constexpr int kFadeEntries = 64;  // the DAC entries the 16 text colours use
constexpr int kFadeSteps = 64;    // enough for any 6-bit intensity

struct Fader {
  std::int16_t target_palette[kFadeEntries][3] = {};   // red, green, blue read at start-up
  std::int16_t current_palette[kFadeEntries][3] = {};  // what the last fade step wrote
};

extern Fader fader;

// Both tables back to zero, as at program start.
void fader_reset();

void PALETTE_SAVE();
// 64 steps, each after a wait of delay ms; a delay of 0 or less does not wait.
void FADE_OUT(std::int16_t delay);
void FADE_IN(std::int16_t delay);
void WAIT_RETRACE();

// One step of a fade without its wait: every component one unit towards black (out) or
// towards target_palette (in), then all 64 entries written.
void fade_out_step();
void fade_in_step();

}  // namespace view
