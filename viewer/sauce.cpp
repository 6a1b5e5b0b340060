#include "viewer/sauce.h"

#include <cstdio>
#include <cstring>

#include "console/dos_file.h"

namespace view {

namespace {
constexpr long kRecordSize = 128;
}

void READ_SAUCE(char* title, char* author, const char* path) {
  title[0] = '\0';
  author[0] = '\0';
  con::DosFile* f = con::dos_fopen(path, "r");
  if (f == nullptr) return;

  con::dos_fseek(f, 0, SEEK_END);
  long size = con::dos_ftell(f);
  // A file shorter than a record has none; without this test the seek would fail and the
  // reads would start wherever the stream stood.
  if (size >= kRecordSize && con::dos_fseek(f, size - kRecordSize, SEEK_SET) == 0) {
    char id[6] = {};
    con::dos_fgets(id, sizeof id, f);
    if (std::memcmp(id, "SAUCE", 5) == 0) {
      // Each read goes on where the one before stopped: a line feed or a dropped CR inside a
      // field shifts the fields behind it.
      char version[3];
      con::dos_fgets(version, sizeof version, f);
      con::dos_fgets(title, 36, f);
      con::dos_fgets(author, 21, f);
    }
  }
  con::dos_fclose(f);
}

}  // namespace view
