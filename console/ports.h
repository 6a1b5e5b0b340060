// I/O ports and low memory of the emulated PC.
#pragma once
#include <cstdint>

#include "console/cell.h"

namespace con {

void outportb(std::uint16_t port, std::uint8_t value);
std::uint8_t inportb(std::uint16_t port);
void disable();  // interrupts off; nothing can interrupt the emulated machine
void enable();

// Bytes of conventional memory below 0500h (interrupt vectors, BIOS data area); other
// addresses read as 0 and drop writes. Segment B800h is reached through video_cells().
std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset);
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);

// A far pointer to B800:0000, the first cell of text video memory. Every 16-bit cell index
// from it is valid.
cell* video_cells();

}  // namespace con
