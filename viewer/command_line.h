// tvkview's command line: the path it takes, its own options and its --help.
#pragma once
#include "console/command_line.h"

namespace view {

extern const con::ProgramInfo tvkview_program;

// The program as the platform starts it: VIEWER_MAIN, handed the path of the command line in
// DOS form.
int tvkview_main(int argc, char** argv);

}  // namespace view
