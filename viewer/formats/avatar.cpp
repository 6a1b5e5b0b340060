// Avatar (AVT): text 80 columns wide with the Avatar/0 commands. ^L clears the screen (the
// colour becomes cyan), ^Y c n repeats the character c n times, and ^V starts a command:
// ^A a sets the attribute, ^B turns blink on, ^C ^D ^E ^F move the pen up, down, left and
// right, ^G clears to the end of the row, ^H r c moves the pen to row r, column c (from 1).
// Commands of the later levels are passed over with their arguments.
#include "viewer/formats/canvas.h"

namespace view {

using namespace picture_detail;

namespace {
constexpr std::uint8_t kCyan = 0x03;
}  // namespace

bool load_avatar(std::string_view data, Picture& picture, std::string& error) {
  Canvas pen(picture);
  const auto* b = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::size_t size = data.size();
  auto cut_short = [&error] {
    error = "Avatar picture cut short in a command";
    return false;
  };
  for (std::size_t at = 0; at < size && !pen.overflow;) {
    const std::uint8_t c = b[at];
    if (c == 0x0c) {  // clear screen
      pen.clear();
      pen.attr = kCyan;
      ++at;
    } else if (c == 0x19) {  // repeat a character
      if (size - at < 3) return cut_short();
      for (int k = 0; k < b[at + 2] && !pen.overflow; ++k) pen.put(b[at + 1]);
      at += 3;
    } else if (c == 0x16) {
      if (size - at < 2) return cut_short();
      const std::uint8_t command = b[at + 1];
      // The bytes that follow each command: ^A 1, ^H 2; ^J and ^K 5, ^L 3, ^M 4, ^Y n+2.
      std::size_t args = 0;
      switch (command) {
        case 0x01:
          args = 1;
          break;
        case 0x08:
          args = 2;
          break;
        case 0x0a:
        case 0x0b:
          args = 5;
          break;
        case 0x0c:
          args = 3;
          break;
        case 0x0d:
          args = 4;
          break;
        case 0x19:
          if (size - at < 3) return cut_short();
          args = 2 + static_cast<std::size_t>(b[at + 2]);
          break;
        default:
          break;
      }
      if (size - at - 2 < args) return cut_short();
      const std::uint8_t* arg = b + at + 2;
      switch (command) {
        case 0x01:  // attribute
          pen.attr = arg[0] & 0x7f;
          break;
        case 0x02:  // blink on
          pen.attr |= 0x80;
          break;
        case 0x03:  // up
          if (pen.y > 0) --pen.y;
          break;
        case 0x04:  // down
          ++pen.y;
          break;
        case 0x05:  // left
          if (pen.x > 0) --pen.x;
          break;
        case 0x06:  // right
          if (pen.x < kCanvasColumns - 1) ++pen.x;
          break;
        case 0x07:  // clear to the end of the row
          pen.clear_to_end_of_row();
          break;
        case 0x08:  // position
          pen.move_to(static_cast<long>(arg[1]) - 1, static_cast<long>(arg[0]) - 1);
          break;
        default:
          break;
      }
      at += 2 + args;
    } else {
      if (c == '\r') {
        pen.carriage_return();
      } else if (c == '\n') {
        pen.line_feed();
      } else if (c == 0x1a) {
        break;
      } else {
        pen.put(c);
      }
      ++at;
    }
  }
  return pen.finish("Avatar", error);
}

}  // namespace view
