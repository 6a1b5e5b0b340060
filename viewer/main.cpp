// tvkview: the ANSI viewer. The platform reads the command line and sets up the console;
// VIEWER_MAIN runs it.
#include "console/platform.h"
#include "viewer/command_line.h"

int main(int argc, char** argv) {
  return con::run_program(argc, argv, view::tvkview_program, view::tvkview_main);
}
