#include "console/ports.h"

#include "console/machine.h"

namespace con {

void outportb(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3c7:
      write_p3c7(machine.dac, value);
      break;
    case 0x3c8:
      write_p3c8(machine.dac, value);
      break;
    case 0x3c9:
      write_p3c9(machine.dac, value);
      break;
    case 0x3c0:
      write_p3c0(machine.attribute, value);
      break;
    default:
      break;
  }
}

std::uint8_t inportb(std::uint16_t port) {
  switch (port) {
    case 0x3c7:
      return read_p3c7(machine.dac);
    case 0x3c8:
      return read_p3c8(machine.dac);
    case 0x3c9:
      return read_p3c9(machine.dac);
    case 0x3c0:
      return read_p3c0(machine.attribute);
    case 0x3c1:
      return read_p3c1(machine.attribute);
    case 0x3da: {
      attribute_flip_flop_reset(machine.attribute);
      // A status read takes about a microsecond on the bus; polling it is a sync point.
      clock_advance(machine.clock, 1);
      const std::uint8_t status = input_status(clock_now_us(machine.clock));
      machine_sync(machine);
      return status;
    }
    default:
      return 0xff;
  }
}

void disable() {}
void enable() {}

namespace {

constexpr std::uint32_t kVideoBase = 0xb8000;

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return (std::uint32_t{segment} << 4) + offset;
}

}  // namespace

std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t a = linear(segment, offset);
  if (a < sizeof machine.low_memory) return machine.low_memory[a];
  if (a >= kVideoBase && a - kVideoBase < kVideoCells * 2) {
    const cell c = machine.video.cells[(a - kVideoBase) / 2];
    return (a & 1) ? cell_attr(c) : cell_char(c);
  }
  return 0;
}

void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  const std::uint32_t a = linear(segment, offset);
  if (a < sizeof machine.low_memory) {
    machine.low_memory[a] = value;
  } else if (a >= kVideoBase && a - kVideoBase < kVideoCells * 2) {
    cell& c = machine.video.cells[(a - kVideoBase) / 2];
    c = (a & 1) ? make_cell(cell_char(c), value) : make_cell(value, cell_attr(c));
  }
}

cell* video_cells() {
  return machine.video.cells;
}

}  // namespace con
