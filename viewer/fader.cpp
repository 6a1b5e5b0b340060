#include "viewer/fader.h"

#include <algorithm>

#include "console/conio.h"
#include "console/ports.h"

namespace view {

Fader fader;

namespace {

constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kBlanking = 0x01;  // input status bit 0: horizontal or vertical blank

// The blue byte completes the entry on the DAC, so it waits for the start of the second
// blanking interval: the colour changes while the beam draws nothing.
void write_entry(int j, const std::int16_t rgb[3]) {
  con::outportb(kDacWriteIndex, static_cast<std::uint8_t>(j));
  con::outportb(kDacData, static_cast<std::uint8_t>(rgb[0]));
  con::outportb(kDacData, static_cast<std::uint8_t>(rgb[1]));
  WAIT_RETRACE();
  WAIT_RETRACE();
  con::outportb(kDacData, static_cast<std::uint8_t>(rgb[2]));
}

void read_entry(int i, std::int16_t rgb[3]) {
  con::outportb(kDacReadIndex, static_cast<std::uint8_t>(i));
  rgb[0] = con::inportb(kDacData);
  rgb[1] = con::inportb(kDacData);
  WAIT_RETRACE();
  WAIT_RETRACE();
  rgb[2] = con::inportb(kDacData);
}

void wait_step(std::int16_t delay) {
  if (delay > 0) con::delay(static_cast<unsigned>(delay));
}

}  // namespace

void fader_reset() {
  fader = Fader{};
}

void WAIT_RETRACE() {
  con::disable();
  while (con::inportb(kInputStatus) & kBlanking) {
  }
  while (!(con::inportb(kInputStatus) & kBlanking)) {
  }
  con::enable();
}

void PALETTE_SAVE() {
  for (int i = 0; i < kFadeEntries; ++i) read_entry(i, fader.target_palette[i]);
  for (int i = 0; i < kFadeEntries; ++i) {
    for (int c = 0; c < 3; ++c) fader.current_palette[i][c] = fader.target_palette[i][c];
  }
}

void fade_out_step() {
  for (int j = 0; j < kFadeEntries; ++j) {
    std::int16_t* rgb = fader.current_palette[j];
    for (int c = 0; c < 3; ++c) {
      if (rgb[c] > 0) --rgb[c];
    }
    write_entry(j, rgb);
  }
}

void fade_in_step() {
  for (int j = 0; j < kFadeEntries; ++j) {
    std::int16_t* rgb = fader.current_palette[j];
    const std::int16_t* goal = fader.target_palette[j];
    for (int c = 0; c < 3; ++c) {
      if (rgb[c] < goal[c]) ++rgb[c];
    }
    write_entry(j, rgb);
  }
}

namespace {

// Tells the displays the colours a whole fade leaves in the DAC: each component moves one
// unit a step, down to 0 (out) or up to its target (in), and stops there.
void announce_fade_end(bool in) {
  std::uint8_t end[kFadeEntries][3];
  for (int j = 0; j < kFadeEntries; ++j) {
    for (int c = 0; c < 3; ++c) {
      const int v = fader.current_palette[j][c];
      const int goal = fader.target_palette[j][c];
      const int last = in ? (v < goal ? std::min(goal, v + kFadeSteps) : v)
                          : std::max(v - kFadeSteps, std::min(v, 0));
      end[j][c] = static_cast<std::uint8_t>(last);
    }
  }
  con::dac_fade_goal(0, kFadeEntries, end);
}

}  // namespace

void FADE_OUT(std::int16_t delay) {
  announce_fade_end(false);
  for (int step = 0; step < kFadeSteps; ++step) {
    wait_step(delay);
    fade_out_step();
  }
  con::dac_fade_end();
}

void FADE_IN(std::int16_t delay) {
  announce_fade_end(true);
  for (int step = 0; step < kFadeSteps; ++step) {
    wait_step(delay);
    fade_in_step();
  }
  con::dac_fade_end();
}

}  // namespace view
