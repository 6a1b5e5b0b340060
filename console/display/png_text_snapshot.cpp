#include "console/display/png_text_snapshot.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "console/machine.h"

namespace con {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits at s[at]; -1 when they are not.
int hex_byte(const std::string& s, std::size_t at) {
  if (at + 2 > s.size()) return -1;
  const int hi = hex_digit(s[at]);
  const int lo = hex_digit(s[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

class Lines {
 public:
  explicit Lines(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
    }
  }
  bool next(std::string& line) {
    if (at_ >= lines_.size()) return false;
    line = lines_[at_++];
    return true;
  }
  std::size_t number() const { return at_; }

 private:
  std::vector<std::string> lines_;
  std::size_t at_ = 0;
};

}  // namespace

bool read_text_snapshot(const std::string& text, Machine& m, std::string& error) {
  Lines lines(text);
  std::string line;
  auto fail = [&](const std::string& reason) {
    error = "line " + std::to_string(lines.number()) + ": " + reason;
    return false;
  };
  auto expect = [&](const std::string& keyword, std::istringstream& fields) {
    if (!lines.next(line)) return false;
    fields.clear();
    fields.str(line);
    std::string word;
    return static_cast<bool>(fields >> word) && word == keyword;
  };
  std::istringstream fields;

  if (!lines.next(line) || line != "TVKSNAP 1") return fail("not a TVKSNAP 1 snapshot");
  int rows = 0;
  if (!expect("rows", fields) || !(fields >> rows) || (rows != 25 && rows != 50)) {
    return fail("expected rows 25 or rows 50");
  }
  int x = 0;
  int y = 0;
  std::string shown;
  if (!expect("cursor", fields) || !(fields >> x >> y >> shown) ||
      (shown != "on" && shown != "off")) {
    return fail("expected cursor X Y on|off");
  }
  std::uint32_t bells = 0;
  if (!expect("bells", fields) || !(fields >> bells)) return fail("expected bells N");
  // Only a screen with bright backgrounds says so; without the line attribute bit 7 blinks.
  bool blink = true;
  if (!lines.next(line)) return fail("expected palette");
  if (line == "blink off") {
    blink = false;
    if (!lines.next(line)) return fail("expected palette");
  }
  fields.clear();
  fields.str(line);
  std::string keyword;
  if (!(fields >> keyword) || keyword != "palette") return fail("expected palette");
  for (int e = 0; e < 64; ++e) {
    std::string entry;
    if (!(fields >> entry) || entry.size() != 6) return fail("expected 64 RRGGBB entries");
    for (int k = 0; k < 3; ++k) {
      const int v = hex_byte(entry, static_cast<std::size_t>(k) * 2);
      if (v < 0 || v > 0x3f) return fail("palette entry " + entry + " is not 6-bit RRGGBB");
      m.dac.rgb[e][k] = static_cast<std::uint8_t>(v);
    }
  }
  if (!lines.next(line) || line != "text") return fail("expected text");
  for (int r = 0; r < rows; ++r) {
    if (!lines.next(line)) return fail("text ends early");
  }
  if (!lines.next(line) || line != "cells") return fail("expected cells");
  for (int r = 0; r < rows; ++r) {
    if (!lines.next(line) || line.size() != kColumns * 4) return fail("expected 320 hex digits");
    for (int c = 0; c < kColumns; ++c) {
      const int attr = hex_byte(line, static_cast<std::size_t>(c) * 4);
      const int ch = hex_byte(line, static_cast<std::size_t>(c) * 4 + 2);
      if (attr < 0 || ch < 0) return fail("expected 320 hex digits");
      m.video.cells[r * kColumns + c] =
          make_cell(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr));
    }
  }
  if (!lines.next(line) || line != "end") return fail("expected end");

  m.video.rows = rows;
  m.video.cursor_x = x;
  m.video.cursor_y = y;
  // The snapshot keeps only whether the cursor shows, not its shape.
  m.video.cursor_shape = shown == "on" ? CursorShape::normal : CursorShape::hidden;
  m.bells = bells;
  m.attribute.mode_control = static_cast<std::uint8_t>(
      blink ? m.attribute.mode_control | kBlinkEnable : m.attribute.mode_control & ~kBlinkEnable);
  return true;
}

}  // namespace con
