#include "application/settings_places.h"

#include "application/closing_screens.h"

namespace app {

std::vector<std::string> settings_file_paths(const SettingsPlaces& places) {
  return con::settings_file_paths(places, "tvkapp", kSettingsFileName, true);
}

std::string load_send_to_settings(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (read_send_to_settings(path.c_str(), send_to_settings)) return path;
  }
  return "";
}

}  // namespace app
