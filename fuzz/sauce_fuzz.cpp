// The SAUCE readers on any end of a file: the list's title and author through the text stream
// (READ_SAUCE, from a file on disk) and the whole record in binary (parse_sauce), then the
// record drawn in its box. Every field stays within its size, every string ends where it
// should, and the box stays inside video memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
