// Where a program's settings file is looked for, in this order: beside the program (for the
// programs that keep one there), the user's own ($XDG_CONFIG_HOME/NAME/, or ~/.config/NAME/
// without it), then the installed one. Never the current directory: the directory a user
// stands in must not decide a program's settings.
#pragma once
#include <string>
#include <vector>

namespace con {

struct SettingsPlaces {
  std::string program_file;     // the running program's file, host or DOS separators
  std::string xdg_config_home;  // $XDG_CONFIG_HOME; empty (or relative, so not valid) for none
  std::string home;             // $HOME
  std::string installed;        // absolute, or relative to the program's directory
};

// The files to try, in order, with "/" separators: file_name in each place, the user's under
// the directory program_name.
std::vector<std::string> settings_file_paths(const SettingsPlaces& places,
                                             const char* program_name, const char* file_name,
                                             bool beside_program);

}  // namespace con
