// tvksnap2png: draws a text snapshot (from a key script's snap:NAME.txt) as the 720x400 PNG
// the window shows, with the VGA font and the snapshot's palette.
//
//   tvksnap2png [--no-cursor] SNAPSHOT OUTPUT.png
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "console/display/png_snapshot.h"
#include "console/display/png_text_snapshot.h"
#include "console/machine.h"

namespace {

int usage() {
  std::fputs("usage: tvksnap2png [--no-cursor] SNAPSHOT OUTPUT.png\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool cursor = true;
  const char* paths[2] = {nullptr, nullptr};
  int npaths = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-cursor") == 0) {
      cursor = false;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return usage();
    } else if (npaths < 2) {
      paths[npaths++] = argv[i];
    } else {
      return usage();
    }
  }
  if (npaths != 2) return usage();

  std::ifstream in(paths[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tvksnap2png: cannot read %s\n", paths[0]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto m = std::make_unique<con::Machine>();
  std::string error;
  if (!con::read_text_snapshot(text, *m, error)) {
    std::fprintf(stderr, "tvksnap2png: %s: %s\n", paths[0], error.c_str());
    return 1;
  }
  if (!cursor) m->video.cursor_shape = con::CursorShape::hidden;
  if (!con::write_png_snapshot(*m, paths[1], error)) {
    std::fprintf(stderr, "tvksnap2png: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
