// The SAUCE readers on any end of a file: the list's title and author (READ_SAUCE, from a file
// on disk, the same as a text stream's line reads give them) and the whole record in binary
// (parse_sauce), then the record drawn in its box. Every field stays within its size, every
// string ends where it should, and the box stays inside video memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/dos_file.h"
#include "console/machine.h"
#include "viewer/renderer.h"
#include "viewer/sauce.h"
#include "viewer/sauce_box.h"
#include "viewer/sauce_record.h"

namespace {

// A NUL within the first size bytes, or abort.
void check_terminated(const char* s, std::size_t size) {
  if (std::memchr(s, '\0', size) == nullptr) std::abort();
}

// The title and author read field by field from a text stream placed at the record: the
// model READ_SAUCE's reading of the bytes must agree with.
void stream_title_author(const char* path, char* title, char* author) {
  title[0] = '\0';
  author[0] = '\0';
  con::DosFile* f = con::dos_fopen(path, "r");
  if (f == nullptr) return;
  con::dos_fseek(f, 0, SEEK_END);
  const long size = con::dos_ftell(f);
  if (size >= 128 && con::dos_fseek(f, size - 128, SEEK_SET) == 0) {
    char id[6] = {};
    con::dos_fgets(id, sizeof id, f);
    if (std::memcmp(id, "SAUCE", 5) == 0) {
      char version[3];
      con::dos_fgets(version, sizeof version, f);
      con::dos_fgets(title, 36, f);
      con::dos_fgets(author, 21, f);
    }
  }
  con::dos_fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/tvk-sauce-fuzz." + std::to_string(getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // The sizes the file list gives them: exactly as large as READ_SAUCE may fill.
  char title[36], author[21];
  std::memset(title, 'T', sizeof title);
  std::memset(author, 'A', sizeof author);
  view::READ_SAUCE(title, author, path.c_str());
  check_terminated(title, sizeof title);
  check_terminated(author, sizeof author);
  char stream_title[36], stream_author[21];
  stream_title_author(path.c_str(), stream_title, stream_author);
  if (std::strcmp(title, stream_title) != 0 || std::strcmp(author, stream_author) != 0)
    std::abort();

  const view::SauceRecord r =
      view::parse_sauce(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.present) return 0;
  if (r.title.size() > 35 || r.author.size() > 20 || r.group.size() > 20 || r.date.size() > 8 ||
      r.font.size() > 22 || r.comments.size() > view::kMaxComments)
    std::abort();
  for (const std::string& c : r.comments)
    if (c.size() > view::kCommentLine) std::abort();
  (void)view::sauce_data_type_name(r.data_type);
  (void)view::sauce_file_type_name(r.data_type, r.file_type);
  if (view::sauce_width(r) < 0 || view::sauce_height(r) < 0) std::abort();

  con::machine_reset(true);
  view::renderer_reset();
  view::draw_sauce_box(r, "FUZZ.TVK");
  return 0;
}
