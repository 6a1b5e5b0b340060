// I/O ports and low memory of the emulated PC.
#pragma once
#include <cstdint>

#include "console/cell.h"

namespace con {

void outportb(std::uint16_t port, std::uint8_t value);
std::uint8_t inportb(std::uint16_t port);
void disable();  // interrupts off; nothing can interrupt the emulated machine
void enable();

// Not ports: the DAC writes that follow are a fade that leaves entries first to
// first+count-1 with these colours (the rest as they are now), until dac_fade_end. A display
// that cannot show every step may show the end at once; the machine itself ignores it.
void dac_fade_goal(int first, int count, const std::uint8_t (*rgb)[3]);
void dac_fade_end();

// Bytes of conventional memory below 0500h (interrupt vectors, BIOS data area); other
// addresses read as 0 and drop writes. Segment B800h is reached through video_cells().
std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset);
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);

// A far pointer to B800:0000, the first cell of text video memory. Every 16-bit cell index
// from it is valid.
cell* video_cells();

}  // namespace con
