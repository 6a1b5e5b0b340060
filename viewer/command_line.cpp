#include "viewer/command_line.h"

#include <string>

#include "viewer/main_loop.h"

namespace view {

namespace {

// A path must name something that is there; the program sees it as argument 1.
bool check_path(const char* operand, std::string& error) {
  std::string dos_path;
  return con::command_line_path(operand, dos_path, error);
}

// tvkview's own options. To add one: a table `constexpr con::Option kOptions[] = {...};` here
// (an entry each, see con::Option), `.options = kOptions` below, and a line in the man page.

constexpr const char* kKeys =
    "\n"
    "keys on the file list:\n"
    "  Up, Down      move the highlight\n"
    "  Enter         show the highlighted file\n"
    "  F1            help\n"
    "  F2            show files in 80x25 or 80x50\n"
    "  F3            output speed: a delay of 0-99 ms\n"
    "  F4            scrollback on or off (off: a PRESS A KEY prompt)\n"
    "  F5            file mask: *. and up to three letters\n"
    "  F6            directory (DOS paths work: D:\\ART\\, ~\\ansi\\)\n"
    "  Esc           leave\n"
    "keys while a file is shown:\n"
    "  Up, Down      one row up or down\n"
    "  PgUp, PgDn    12 rows up or down\n"
    "  Home, End     the top or the bottom of the file\n"
    "  Esc           back to the list\n"
    "On a terminal that takes F1-F10 for itself, Alt+1 ... Alt+0 give F1 ... F10.\n";

}  // namespace

const con::ProgramInfo tvkview_program{
    .name = "tvkview",
    .version = "0.92",
    .summary =
        "Browses the ANSI art files of DIR (without one: the program's own directory,\n"
        "or the current one when it was found through PATH); given a FILE, lists its\n"
        "directory with the file highlighted and shows it at once.",
    .operands = "[DIR | FILE]",
    .max_operands = 1,
    .options = {},
    .take_operand = check_path,
    .more_help = kKeys,
};

int tvkview_main(int argc, char** argv) {
  std::string path, error;
  if (argc > 1 && !con::command_line_path(argv[1], path, error)) path.clear();
  char* args[] = {argc > 0 ? argv[0] : nullptr, path.data(), nullptr};
  VIEWER_MAIN(path.empty() ? 1 : 2, args);
  return 0;
}

}  // namespace view
