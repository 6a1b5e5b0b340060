#include "console/ports.h"

#include <cstring>

#include "console/machine.h"

namespace con {

namespace {

// A read this soon after the last one belongs to the same polling loop.
constexpr std::uint64_t kLoopGapUs = 100;

// Polling the status port is a sync point. On virtual time a read takes a microsecond of bus
// time. On real time a program waiting for the status to change would spin for up to a line
// or a whole vertical blank; instead a read that follows the last one closely and would give
// the same value moves the clock on to the moment the value changes, and the clock sleeps
// off the lead in short naps. The program sees the same values in the same order, each at the
// time it would have come, without keeping a processor busy.
std::uint8_t read_input_status() {
  Clock& clock = machine.clock;
  std::uint8_t status;
  if (clock.is_virtual) {
    clock_advance(clock, 1);
    status = input_status(clock_now_us(clock));
  } else {
    std::uint64_t now = clock_now_us(clock);
    status = input_status(now);
    if (status == machine.last_status && now <= machine.last_status_us + kLoopGapUs) {
      now = next_status_change(now);
      clock_run_ahead(clock, now);
      status = input_status(now);
    }
    machine.last_status = status;
    machine.last_status_us = now;
  }
  machine_sync(machine);
  return status;
}

}  // namespace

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
    case 0x3da:
      attribute_flip_flop_reset(machine.attribute);
      return read_input_status();
    default:
      return 0xff;
  }
}

void dac_fade_goal(int first, int count, const std::uint8_t (*rgb)[3]) {
  DacGoal& goal = machine.dac_goal;
  std::memcpy(goal.rgb, machine.dac.rgb, sizeof goal.rgb);
  for (int i = 0; i < count && first + i < 256; ++i) {
    if (first + i < 0) continue;
    for (int c = 0; c < 3; ++c) goal.rgb[first + i][c] = rgb[i][c] & 0x3f;
  }
  goal.set = true;
}

void dac_fade_end() {
  machine.dac_goal.set = false;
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
