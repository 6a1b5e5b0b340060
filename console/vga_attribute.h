// The VGA attribute controller, as far as text modes use it: the attribute mode control
// register and the blink-enable bit in it.
//
// Port 3C0h takes an index and then a value, in turn; a read of the input status port 3DAh
// sets it back to expecting an index, which is how a program starts a write. 3C1h reads the
// register the index selects. With the blink-enable bit (bit 3 of register 10h) off,
// attribute bit 7 no longer blinks the foreground: it selects the bright backgrounds 8-15.
#pragma once
#include <cstdint>

namespace con {

constexpr std::uint8_t kAttributeModeControl = 0x10;
constexpr std::uint8_t kBlinkEnable = 0x08;
// Mode control of the colour text modes after a mode set: line graphics and blink on.
constexpr std::uint8_t kTextModeControl = 0x0c;

struct VgaAttribute {
  std::uint8_t index = 0;     // register selected by the last index written to 3C0h
  bool expect_value = false;  // the next 3C0h write is a value, not an index
  std::uint8_t mode_control = kTextModeControl;
};

constexpr bool blink_enabled(const VgaAttribute& a) {
  return (a.mode_control & kBlinkEnable) != 0;
}

// Characters with the blink attribute show their foreground for the first half of each
// period (about 1.9 Hz), in every display and picture.
constexpr std::uint64_t kBlinkPeriodUs = 533'333;
constexpr bool blink_shows_foreground(std::uint64_t clock_us) {
  return clock_us % kBlinkPeriodUs < kBlinkPeriodUs / 2;
}
// How long after clock_us the blink's phase next changes.
constexpr std::uint64_t blink_change_in_us(std::uint64_t clock_us) {
  const std::uint64_t in = clock_us % kBlinkPeriodUs;
  return in < kBlinkPeriodUs / 2 ? kBlinkPeriodUs / 2 - in : kBlinkPeriodUs - in;
}

void write_p3c0(VgaAttribute& a, std::uint8_t value);
std::uint8_t read_p3c0(const VgaAttribute& a);
std::uint8_t read_p3c1(const VgaAttribute& a);
// What a read of 3DAh does to the controller.
void attribute_flip_flop_reset(VgaAttribute& a);

}  // namespace con
