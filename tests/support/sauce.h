// SAUCE records built field by field, with an optional comment block, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct SauceFields {
  std::string title{}, author{}, group{}, date{};
  std::uint32_t file_size = 0;
  std::uint8_t data_type = 0, file_type = 0;
  std::uint16_t width = 0, height = 0;  // TInfo1, TInfo2
  std::uint8_t flags = 0;
  std::string font{};
  std::vector<std::string> comments{};  // written as a COMNT block in front of the record
};

// The comment block and the 128-byte record, as they follow the 1Ah behind a picture.
inline std::string sauce_bytes(const SauceFields& f) {
  auto field = [](std::string s, std::size_t n, char fill = ' ') {
    s.resize(n, fill);
    return s;
  };
  auto u16 = [](unsigned v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)};
  };
  std::string block;
  if (!f.comments.empty()) {
    block = "COMNT";
    for (const std::string& c : f.comments) block += field(c, 64);
  }
  std::string r = "SAUCE00" + field(f.title, 35) + field(f.author, 20) + field(f.group, 20) +
                  field(f.date, 8) + u16(f.file_size & 0xffff) + u16(f.file_size >> 16) +
                  static_cast<char>(f.data_type) + static_cast<char>(f.file_type) + u16(f.width) +
                  u16(f.height) + u16(0) + u16(0) + static_cast<char>(f.comments.size()) +
                  static_cast<char>(f.flags) + field(f.font, 22, '\0');
  return block + r;
}

// A record with every field set, three comment lines among them.
inline SauceFields every_sauce_field() {
  SauceFields f;
  f.title = "Lantern in the Fog";
  f.author = "Vorlac";
  f.group = "Tavolk";
  f.date = "19940512";
  f.file_size = 70123;
  f.data_type = 1;
  f.file_type = 1;
  f.width = 80;
  f.height = 125;
  f.flags = 0x05;  // iCE colours, 9-dot letters
  f.font = "IBM VGA";
  f.comments = {"Drawn for the spring pack.", "", "Greets to the board."};
  return f;
}

}  // namespace support
