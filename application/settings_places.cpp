#include "application/settings_places.h"

#include <filesystem>

#include "application/closing_screens.h"

namespace app {

std::vector<std::string> settings_file_paths(const SettingsPlaces& places) {
  std::string program = places.program_file;
  for (char& c : program)
    if (c == '\\') c = '/';
  const std::filesystem::path dir = std::filesystem::path(program).parent_path();
  auto beside = [&](const std::filesystem::path& p) { return (dir / p).lexically_normal(); };

  std::vector<std::string> paths;
  paths.push_back(beside(kSettingsFileName).string());
  // A relative $XDG_CONFIG_HOME is not valid and is passed over, as for an unset one.
  if (!places.xdg_config_home.empty() && places.xdg_config_home[0] == '/') {
    paths.push_back(places.xdg_config_home + "/tvkapp/" + kSettingsFileName);
  } else if (!places.home.empty()) {
    paths.push_back(places.home + "/.config/tvkapp/" + kSettingsFileName);
  }
  if (!places.installed.empty()) {
    paths.push_back(places.installed[0] == '/' ? places.installed
                                               : beside(places.installed).string());
  }
  return paths;
}

std::string load_send_to_settings(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (read_send_to_settings(path.c_str(), send_to_settings)) return path;
  }
  return "";
}

}  // namespace app
