#include "console/vga_dac.h"

namespace con {

void dac_load_default(VgaDac& d) {
  for (int i = 0; i < 256; ++i) {
    if (i < 64) {
      auto level = [i](int high_bit, int low_bit) {
        return static_cast<std::uint8_t>(0x2a * ((i >> high_bit) & 1) +
                                         0x15 * ((i >> low_bit) & 1));
      };
      d.rgb[i][0] = level(2, 5);
      d.rgb[i][1] = level(1, 4);
      d.rgb[i][2] = level(0, 3);
    } else {
      d.rgb[i][0] = d.rgb[i][1] = d.rgb[i][2] = 0;
    }
  }
  d.read_index = d.write_index = 0;
  d.read_component = d.write_component = 0;
  d.reading = false;
}

void write_p3c7(VgaDac& d, std::uint8_t value) {
  d.read_index = value;
  d.read_component = 0;
  d.reading = true;
}

void write_p3c8(VgaDac& d, std::uint8_t value) {
  d.write_index = value;
  d.write_component = 0;
  d.reading = false;
}

void write_p3c9(VgaDac& d, std::uint8_t value) {
  d.latch[d.write_component] = value & 0x3f;
  if (++d.write_component == 3) {
    for (int c = 0; c < 3; ++c) d.rgb[d.write_index][c] = d.latch[c];
    d.write_component = 0;
    ++d.write_index;  // wraps at 256 as the 8-bit index register does
  }
}

std::uint8_t read_p3c9(VgaDac& d) {
  std::uint8_t v = d.rgb[d.read_index][d.read_component];
  if (++d.read_component == 3) {
    d.read_component = 0;
    ++d.read_index;
  }
  return v;
}

std::uint8_t read_p3c7(const VgaDac& d) {
  return d.reading ? 3 : 0;
}
std::uint8_t read_p3c8(const VgaDac& d) {
  return d.write_index;
}

// A 400-line text mode: 449 lines per frame at 31.469 kHz (about 70 Hz); lines 400-448 are
// the vertical blanking, the retrace pulse sits in lines 412-413, and the last fifth of each
// line is horizontal blanking.
std::uint8_t input_status(std::uint64_t clock_us) {
  constexpr double kLineUs = 1e6 / 31469.0;
  constexpr int kLinesPerFrame = 449;
  const double line_pos = static_cast<double>(clock_us) / kLineUs;
  const auto line = static_cast<std::uint64_t>(line_pos);
  const double within = line_pos - static_cast<double>(line);
  const int frame_line = static_cast<int>(line % kLinesPerFrame);
  std::uint8_t status = 0;
  if (frame_line >= 400 || within >= 0.8) status |= 0x01;
  if (frame_line >= 412 && frame_line < 414) status |= 0x08;
  return status;
}

std::uint64_t next_status_change(std::uint64_t clock_us) {
  // No state lasts longer than the vertical blank, 49 lines (about 1.6 ms).
  constexpr std::uint64_t kLongestUs = 2000;
  const std::uint8_t now = input_status(clock_us);
  std::uint64_t t = clock_us + 1;
  while (t < clock_us + kLongestUs && input_status(t) == now) ++t;
  return t;
}

}  // namespace con
