// The VGA colour table (DAC) and the ports that reach it.
//
// 3C7h (write) selects an entry for reading, 3C8h (write) one for writing; 3C9h then carries
// red, green and blue of the selected entry, one 6-bit value per access, and the index moves
// on by itself after blue. Writes are latched and reach the table with the blue byte, as on
// the real DAC. 3DAh (read) is the input status: bit 0 is set during any blanking interval
// (horizontal or vertical), bit 3 during the vertical retrace, both derived from the display
// clock of the machine.
#pragma once
#include <cstdint>

namespace con {

struct VgaDac {
  std::uint8_t rgb[256][3];      // 6-bit red, green, blue per entry
  std::uint8_t read_index = 0;   // entry the next 3C9h read comes from
  std::uint8_t write_index = 0;  // entry the next complete 3C9h write goes to
  std::uint8_t read_component = 0;
  std::uint8_t write_component = 0;
  std::uint8_t latch[3] = {};  // red and green waiting for blue
  bool reading = false;        // last selected through 3C7h
};

// Where a fade a program runs will leave the table: not the adapter's, the program says so
// while the fade runs, for a display that cannot show every step (a slow link).
struct DacGoal {
  bool set = false;
  std::uint8_t rgb[256][3] = {};  // 6-bit, as the table will hold them
};

// A 6-bit DAC intensity as the 8 bits a screen shows (0 -> 0, 0x15 -> 85, 0x2a -> 170,
// 0x3f -> 255): the one scale of every display, snapshot and export. Truncated, so that PNG
// snapshots and exports keep the pixels they have always had; the four levels of the
// standard colours come out exact either way.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v & 0x3f) * 255 / 63);
}

// The adapter's default colours for entries 0-63; entries 64-255 black.
void dac_load_default(VgaDac& d);

// Attribute colour 0-15 to its DAC entry in the colour text modes.
constexpr std::uint8_t kAttributePalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};

void write_p3c7(VgaDac& d, std::uint8_t value);
void write_p3c8(VgaDac& d, std::uint8_t value);
void write_p3c9(VgaDac& d, std::uint8_t value);
std::uint8_t read_p3c9(VgaDac& d);
std::uint8_t read_p3c7(const VgaDac& d);
std::uint8_t read_p3c8(const VgaDac& d);

// Input status 1 at a moment of the display clock, in microseconds since the machine started.
std::uint8_t input_status(std::uint64_t clock_us);
// The first microsecond after clock_us at which input status 1 reads differently.
std::uint64_t next_status_change(std::uint64_t clock_us);

}  // namespace con
