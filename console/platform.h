// Starting a program on the platform: the command line options, the display, key scripts,
// snapshots and the ways out.
#pragma once

#include "console/command_line.h"
#include "console/ways_out.h"  // ProgramExit, which every way out throws to the start-up

namespace con {

using ProgramMain = int (*)(int argc, char** argv);

// Reads the command line (a usage error, --help and --version end here), sets up the machine
// and the display, runs the program with argument 0 and its operands, and gives back the exit
// status.
int run_program(int argc, char** argv, const ProgramInfo& program, ProgramMain entry);
// The same for a program that takes no operands and no options of its own.
int run_program(int argc, char** argv, const char* name, const char* version, ProgramMain entry);

// The running program's own file as a DOS path (for files installed beside it), found through
// the system even when the program was started by name through the search path. Falls back
// to argument 0 when the system cannot tell.
const char* program_file();

// The status of a program stopped by an exception thrown out of it (out of memory, a bug):
// files are kept and the screen given back all the same, and a message says why.
constexpr int kInternalErrorStatus = 70;

}  // namespace con
