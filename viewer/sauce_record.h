// The whole SAUCE record of an art file, every field of it, and the comment block in front of
// it: read in binary, for the record box and for files that ask for bright backgrounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace view {

constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentLine = 64;
constexpr int kMaxComments = 255;
// The most a file's end has to hold for the record and its longest comment block.
constexpr std::size_t kSauceTail = kSauceSize + 5 + kCommentLine * kMaxComments;

struct SauceRecord {
  bool present = false;  // the last 128 bytes start with "SAUCE"
  std::string version;   // "00"
  std::string title;     // text fields as stored, trailing blanks and NULs cut
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD
  std::uint32_t file_size = 0;
  std::uint8_t data_type = 0;
  std::uint8_t file_type = 0;
  std::uint16_t tinfo[4] = {};
  std::uint8_t comment_count = 0;  // as the record says
  std::uint8_t flags = 0;
  std::string font;                   // TInfoS: the font name of text files
  std::vector<std::string> comments;  // the comment block's lines, when it is really there
};

// Reads the record from the end of a file's bytes (the whole file, or at least its last
// kSauceTail bytes). A record needs no 1Ah in front of it.
SauceRecord parse_sauce(std::string_view end_of_file);
// The end of a file as far as the SAUCE readers look, read in binary: the last 128 bytes (all
// of a shorter file), with the comment block in front when the record counts one. What both
// the record and READ_SAUCE's fields are taken from. False when the file does not open.
bool read_sauce_tail(const char* path, std::string& tail);
// The record of a file on disk; not present when the file cannot be read.
SauceRecord read_sauce_record(const char* path);

// The file asks for bright backgrounds in place of blink (the iCE colours flag of text
// pictures).
bool sauce_ice_colours(const SauceRecord& r);

// Names of the record's codes, for showing it: "Character", "ANSi", ... ("" when unknown).
const char* sauce_data_type_name(std::uint8_t data_type);
const char* sauce_file_type_name(std::uint8_t data_type, std::uint8_t file_type);
// Width and height in characters, when the data and file type say TInfo1/2 hold them (0
// otherwise). Binary text keeps its width in the file type.
int sauce_width(const SauceRecord& r);
int sauce_height(const SauceRecord& r);

}  // namespace view
