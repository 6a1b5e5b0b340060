// The command line of both programs: the platform's options and a program's own, each from a
// table, and the operands (paths) a program takes.
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "console/charset.h"

namespace con {

// One option, given as "--name" or "--name=VALUE", anywhere before a "--".
//
// To add an option, add one entry to the table of the code that reads it: the platform's
// (kPlatformOptions in command_line.cpp) or a program's (its ProgramInfo::options). Its take()
// stores the value where that code reads it and returns false, with a one-line message in
// error, for a value it refuses; --help and the man page list it.
struct Option {
  const char* name;   // "--display"
  const char* value;  // the value as --help shows it ("terminal|window|none"); nullptr: none
  const char* help;   // what it does, in one line
  bool (*take)(const char* value, std::string& error);  // value is "" for one without a value
};

// What the platform needs to know of a program to read its command line.
struct ProgramInfo {
  const char* name;
  const char* version;
  const char* summary = "";           // one line under the usage line
  const char* operands = nullptr;     // the operands as the usage line shows them; nullptr: none
  int max_operands = 0;               // how many it takes at most
  std::span<const Option> options{};  // the program's own, listed after the platform's
  // Checks and keeps one operand (a path exists, ...); false with a one-line message.
  bool (*take_operand)(const char* operand, std::string& error) = nullptr;
  const char* more_help = "";  // --help's text after the options: the keys, files, ...
  // True when the command line asks for work that shows nothing (an export): the program
  // then runs without a display and without keys.
  bool (*without_display)() = nullptr;
  // Reads the user's defaults (a settings file) before the command line, whose options win;
  // false with a message naming the file and line ends the start with status 2.
  bool (*read_settings)(const ProgramInfo& program, std::string& error) = nullptr;
  // True when Ctrl-C ends the program wherever it reads keys, as the terminal's interrupt ends
  // a program (status 130); false when it comes as the key code 3.
  bool ctrl_c_interrupts = false;
  // The character set when no --charset is given and the environment names no locale
  // (locale_unnamed); otherwise the locale's.
  Charset charset_without_locale = Charset::locale;
};

// The platform's own options, as the command line gave them.
struct PlatformOptions {
  std::string display;                // --display=NAME; empty: the terminal when there is one
  std::string keys;                   // --keys=FILE; empty: the keyboard
  Charset charset = Charset::locale;  // --charset=NAME (a name of kCharsetNames)
};
extern PlatformOptions platform_options;

enum class CommandLine { run, help, version, usage_error };

// One option ("--name" or "--name=value") of the platform or the program, given to its take();
// false with the message a usage error gives.
bool take_option(const ProgramInfo& program, const char* arg, std::string& error);

// Reads argv[1..argc-1]: options go to their take(), the rest (and everything after "--")
// are operands, kept in order in operands and handed to take_operand. "-h" is --help.
// A usage error leaves its one-line message (without the program's name) in error.
CommandLine read_command_line(int argc, char** argv, const ProgramInfo& program,
                              std::vector<char*>& operands, std::string& error);

// --help: the usage line, the summary, every option of the platform and the program, then
// the program's own text.
void print_help(const ProgramInfo& program, std::FILE* out);

// A path from the command line as a program sees it: a directory as a DOS path ending in a
// backslash; a file as its directory's DOS path and the name the directory search lists it
// under (its 8.3 name). False, with a message, when nothing is there.
bool command_line_path(const char* arg, std::string& dos_path, std::string& error);

}  // namespace con
