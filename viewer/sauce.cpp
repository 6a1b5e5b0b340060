#include "viewer/sauce.h"

#include <cstring>
#include <string>

#include "viewer/sauce_record.h"

namespace view {

namespace {

// The record's bytes as a text stream reads them: every CR dropped, nothing from the first
// 1Ah on. A line read takes at most size - 1 characters, up to and with a line feed; with
// nothing left to read it leaves its buffer as it was.
class TextLines {
 public:
  explicit TextLines(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\x1a') break;
      if (c != '\r') data_ += c;
    }
  }
  void read(char* out, std::size_t size) {
    if (at_ == data_.size()) return;
    std::size_t n = 0;
    while (n + 1 < size && at_ < data_.size()) {
      out[n] = data_[at_++];
      if (out[n++] == '\n') break;
    }
    out[n] = '\0';
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

}  // namespace

void sauce_title_author(std::string_view end_of_file, char* title, char* author) {
  title[0] = '\0';
  author[0] = '\0';
  // A file shorter than a record has none.
  if (end_of_file.size() < kSauceSize) return;
  TextLines lines(end_of_file.substr(end_of_file.size() - kSauceSize));
  char id[6] = {};
  lines.read(id, sizeof id);
  if (std::memcmp(id, "SAUCE", 5) != 0) return;
  // Each read goes on where the one before stopped: a line feed or a dropped CR inside a
  // field shifts the fields behind it.
  char version[3];
  lines.read(version, sizeof version);
  lines.read(title, 36);
  lines.read(author, 21);
}

void READ_SAUCE(char* title, char* author, const char* path) {
  std::string tail;
  read_sauce_tail(path, tail);
  sauce_title_author(tail, title, author);
}

}  // namespace view
