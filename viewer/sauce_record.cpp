#include "viewer/sauce_record.h"

#include <algorithm>
#include <cstdio>

#include "console/dos_file.h"

namespace view {

namespace {

constexpr std::uint8_t kCharacter = 1;
constexpr std::uint8_t kBinaryText = 5;
constexpr std::uint8_t kXBin = 6;

std::string field(std::string_view record, std::size_t at, std::size_t width) {
  std::string s(record.substr(at, width));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::uint16_t u16(std::string_view r, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(r[at]) |
                                    static_cast<std::uint8_t>(r[at + 1]) << 8);
}

}  // namespace

SauceRecord parse_sauce(std::string_view data) {
  SauceRecord out;
  if (data.size() < kSauceSize) return out;
  const std::string_view r = data.substr(data.size() - kSauceSize);
  if (r.substr(0, 5) != "SAUCE") return out;
  out.present = true;
  out.version = field(r, 5, 2);
  out.title = field(r, 7, 35);
  out.author = field(r, 42, 20);
  out.group = field(r, 62, 20);
  out.date = field(r, 82, 8);
  out.file_size = u16(r, 90) | static_cast<std::uint32_t>(u16(r, 92)) << 16;
  out.data_type = static_cast<std::uint8_t>(r[94]);
  out.file_type = static_cast<std::uint8_t>(r[95]);
  for (int i = 0; i < 4; ++i) out.tinfo[i] = u16(r, 96 + 2 * static_cast<std::size_t>(i));
  out.comment_count = static_cast<std::uint8_t>(r[104]);
  out.flags = static_cast<std::uint8_t>(r[105]);
  out.font = field(r, 106, 22);
  const std::size_t n = out.comment_count;
  // The comment block counts only when its "COMNT" is where the count puts it.
  const std::size_t block = 5 + n * kCommentLine;
  if (n > 0 && data.size() >= kSauceSize + block &&
      data.substr(data.size() - kSauceSize - block, 5) == "COMNT") {
    const std::string_view lines = data.substr(data.size() - kSauceSize - block + 5, block - 5);
    for (std::size_t i = 0; i < n; ++i)
      out.comments.push_back(field(lines, i * kCommentLine, kCommentLine));
  }
  return out;
}

namespace {

// n bytes from offset on, put in front of what `to` holds; false when they are not all there.
bool read_in_front(con::DosFile* f, long offset, long n, std::string& to) {
  if (con::dos_fseek(f, offset, SEEK_SET) != 0) return false;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(n));
  for (int c; static_cast<long>(bytes.size()) < n && (c = con::dos_fgetc(f)) >= 0;)
    bytes.push_back(static_cast<char>(c));
  if (static_cast<long>(bytes.size()) != n) return false;
  to.insert(0, bytes);
  return true;
}

}  // namespace

bool read_sauce_tail(const char* path, std::string& tail) {
  tail.clear();
  con::DosFile* f = con::dos_fopen(path, "rb");
  if (f == nullptr) return false;
  if (con::dos_fseek(f, 0, SEEK_END) == 0) {
    const long size = con::dos_ftell(f);
    // The record's 128 bytes (all of a shorter file), then the comment block in front of it
    // only when the record counts one: most files are read for 128 bytes.
    const long record = std::min(size, static_cast<long>(kSauceSize));
    if (record > 0 && read_in_front(f, size - record, record, tail) && record == kSauceSize &&
        tail.compare(0, 5, "SAUCE") == 0 && tail[104] != '\0') {
      const long block = 5 + static_cast<long>(kCommentLine) * static_cast<std::uint8_t>(tail[104]);
      if (size >= record + block) read_in_front(f, size - record - block, block, tail);
    }
  }
  con::dos_fclose(f);
  return true;
}

SauceRecord read_sauce_record(const char* path) {
  std::string tail;
  if (!read_sauce_tail(path, tail)) return {};
  return parse_sauce(tail);
}

bool sauce_ice_colours(const SauceRecord& r) {
  return r.present && (r.data_type == kCharacter || r.data_type == kBinaryText) &&
         (r.flags & 1) != 0;
}

const char* sauce_data_type_name(std::uint8_t data_type) {
  static const char* const kNames[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                       "BinaryText", "XBin",      "Archive", "Executable"};
  return data_type < std::size(kNames) ? kNames[data_type] : "";
}

const char* sauce_file_type_name(std::uint8_t data_type, std::uint8_t file_type) {
  static const char* const kCharacterTypes[] = {"ASCII",      "ANSi",    "ANSiMation",
                                                "RIP script", "PCBoard", "Avatar",
                                                "HTML",       "Source",  "TundraDraw"};
  static const char* const kBitmapTypes[] = {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP",
                                             "GL",  "DL",  "WPG",     "PNG", "JPG", "MPG", "AVI"};
  static const char* const kArchiveTypes[] = {"ZIP", "ARJ", "LZH", "ARC", "TAR",
                                              "ZOO", "RAR", "UC2", "PAK", "SQZ"};
  switch (data_type) {
    case kCharacter:
      return file_type < std::size(kCharacterTypes) ? kCharacterTypes[file_type] : "";
    case 2:
      return file_type < std::size(kBitmapTypes) ? kBitmapTypes[file_type] : "";
    case 7:
      return file_type < std::size(kArchiveTypes) ? kArchiveTypes[file_type] : "";
    default:
      return "";
  }
}

int sauce_width(const SauceRecord& r) {
  if (r.data_type == kBinaryText) return r.file_type * 2;
  if (r.data_type == kXBin ||
      (r.data_type == kCharacter && r.file_type != 3 && r.file_type != 6 && r.file_type != 7))
    return r.tinfo[0];
  return 0;
}

int sauce_height(const SauceRecord& r) {
  if (r.data_type == kXBin ||
      (r.data_type == kCharacter && r.file_type != 3 && r.file_type != 6 && r.file_type != 7))
    return r.tinfo[1];
  return 0;
}

}  // namespace view
