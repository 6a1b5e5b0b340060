// PCBoard (PCB): text 80 columns wide with the board's @ codes: @X and two hex digits set
// the colours (background, then foreground, as in an attribute byte), @CLS@ clears the
// screen, @POS:n@ moves the pen to column n. Any other @ is a character.
#include "viewer/formats/canvas.h"

namespace view {

using namespace picture_detail;

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool starts_with_folded(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

bool load_pcboard(std::string_view data, Picture& picture, std::string& error) {
  Canvas pen(picture);
  for (std::size_t at = 0; at < data.size() && !pen.overflow;) {
    const std::string_view rest = data.substr(at);
    const char c = rest[0];
    if (c == '@') {
      if (rest.size() >= 4 && (rest[1] == 'X' || rest[1] == 'x') && hex_digit(rest[2]) >= 0 &&
          hex_digit(rest[3]) >= 0) {
        pen.attr = static_cast<std::uint8_t>(hex_digit(rest[2]) << 4 | hex_digit(rest[3]));
        at += 4;
        continue;
      }
      if (starts_with_folded(rest, "@CLS@")) {
        pen.clear();
        at += 5;
        continue;
      }
      if (starts_with_folded(rest, "@POS:")) {
        std::size_t k = 5;
        long column = 0;
        while (k < rest.size() && k < 9 && rest[k] >= '0' && rest[k] <= '9')
          column = column * 10 + (rest[k++] - '0');
        if (k > 5 && k < rest.size() && rest[k] == '@') {
          pen.move_to(column - 1, pen.y);
          at += k + 1;
          continue;
        }
      }
    }
    if (c == '\r') {
      pen.carriage_return();
    } else if (c == '\n') {
      pen.line_feed();
    } else if (c == '\x1a') {
      break;  // the end of the text
    } else {
      pen.put(static_cast<std::uint8_t>(c));
    }
    ++at;
  }
  return pen.finish("PCBoard", error);
}

}  // namespace view
