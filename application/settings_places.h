// Where tvkapp's settings file (where applications are sent) is looked for, in this order:
// beside the program, the user's own ($XDG_CONFIG_HOME/tvkapp/, or ~/.config/tvkapp/ without
// it), then the installed one. Never the current directory: the directory an applicant stands
// in must not decide where the application is sent.
#pragma once
#include <string>
#include <vector>

#include "console/settings_places.h"

namespace app {

using con::SettingsPlaces;

// The files to try, in order, with "/" separators.
std::vector<std::string> settings_file_paths(const SettingsPlaces& places);

// Loads the first of paths that opens into send_to_settings and gives back its path; "" (and
// empty settings) when none opens.
std::string load_send_to_settings(const std::vector<std::string>& paths);

}  // namespace app
