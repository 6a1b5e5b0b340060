// tvkview: the ANSI viewer. The platform sets up the console; VIEWER_MAIN runs it.
#include "console/platform.h"
#include "viewer/main_loop.h"

namespace {
int entry(int argc, char** argv) {
  view::VIEWER_MAIN(argc, argv);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  return con::run_program(argc, argv, "tvkview", "0.92", entry);
}
