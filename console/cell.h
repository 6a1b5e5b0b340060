// One text-screen position: the character in the low byte, the attribute in the high byte.
#pragma once
#include <cstdint>

namespace con {

using cell = std::uint16_t;

constexpr int kColumns = 80;

constexpr cell make_cell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<cell>(character | (attribute << 8));
}
constexpr std::uint8_t cell_char(cell c) {
  return static_cast<std::uint8_t>(c & 0xff);
}
constexpr std::uint8_t cell_attr(cell c) {
  return static_cast<std::uint8_t>(c >> 8);
}

// Attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7. With the VGA's
// blink-enable bit off, bit 7 is the background's bright bit instead (backgrounds 8-15).
constexpr int attr_foreground(std::uint8_t a) {
  return a & 0x0f;
}
constexpr int attr_background(std::uint8_t a, bool blink_enabled = true) {
  return blink_enabled ? (a >> 4) & 0x07 : a >> 4;
}
constexpr bool attr_blink(std::uint8_t a, bool blink_enabled = true) {
  return blink_enabled && (a & 0x80) != 0;
}

// The PC numbers blue 1 and red 4, ANSI the other way round. Swapping them is its own inverse,
// so the one table turns ANSI colours 0-7 into PC colours and PC colours into ANSI ones;
// the bright bit 3 is the same in both.
inline constexpr std::uint8_t kAnsiPcSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int ansi_to_pc(int colour) {
  return kAnsiPcSwap[colour & 7] | (colour & 8);
}
constexpr int pc_to_ansi(int colour) {
  return ansi_to_pc(colour);
}

}  // namespace con
