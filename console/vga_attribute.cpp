#include "console/vga_attribute.h"

namespace con {

void write_p3c0(VgaAttribute& a, std::uint8_t value) {
  if (!a.expect_value) {
    a.index = value;  // bits 0-4 the register, bit 5 the palette address source
  } else if ((a.index & 0x1f) == kAttributeModeControl) {
    a.mode_control = value;
  }
  a.expect_value = !a.expect_value;
}

std::uint8_t read_p3c0(const VgaAttribute& a) {
  return a.index;
}

std::uint8_t read_p3c1(const VgaAttribute& a) {
  return (a.index & 0x1f) == kAttributeModeControl ? a.mode_control : 0;
}

void attribute_flip_flop_reset(VgaAttribute& a) {
  a.expect_value = false;
}

}  // namespace con
