#include "viewer/ice_colours.h"

#include <cstring>

#include "console/ports.h"
#include "console/vga_attribute.h"
#include "viewer/sauce_record.h"

namespace view {

IceSetting ice_setting;

bool parse_ice_colours(const char* text, IceColours& out) {
  if (std::strcmp(text, "off") == 0) {
    out = IceColours::off;
  } else if (std::strcmp(text, "on") == 0) {
    out = IceColours::on;
  } else if (std::strcmp(text, "auto") == 0) {
    out = IceColours::automatic;
  } else {
    return false;
  }
  return true;
}

bool ice_for_record(const SauceRecord& record) {
  switch (ice_setting.ice) {
    case IceColours::on:
      return true;
    case IceColours::automatic:
      return sauce_ice_colours(record);
    case IceColours::off:
      break;
  }
  return false;
}

void set_vga_blink(bool on) {
  constexpr std::uint8_t kKeepPalette = 0x20;  // the index write leaves the screen lit
  con::inportb(0x3da);
  con::outportb(0x3c0, con::kAttributeModeControl | kKeepPalette);
  const std::uint8_t mode = con::inportb(0x3c1);
  con::outportb(
      0x3c0, static_cast<std::uint8_t>(on ? mode | con::kBlinkEnable : mode & ~con::kBlinkEnable));
}

}  // namespace view
