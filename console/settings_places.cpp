#include "console/settings_places.h"

#include <filesystem>

namespace con {

std::vector<std::string> settings_file_paths(const SettingsPlaces& places, const char* program_name,
                                             const char* file_name, bool beside_program) {
  std::string program = places.program_file;
  for (char& c : program)
    if (c == '\\') c = '/';
  const std::filesystem::path dir = std::filesystem::path(program).parent_path();
  auto beside = [&](const std::filesystem::path& p) { return (dir / p).lexically_normal(); };

  std::vector<std::string> paths;
  if (beside_program) paths.push_back(beside(file_name).string());
  const std::string user = std::string("/") + program_name + "/" + file_name;
  // A relative $XDG_CONFIG_HOME is not valid and is passed over, as for an unset one.
  if (!places.xdg_config_home.empty() && places.xdg_config_home[0] == '/') {
    paths.push_back(places.xdg_config_home + user);
  } else if (!places.home.empty()) {
    paths.push_back(places.home + "/.config" + user);
  }
  if (!places.installed.empty()) {
    paths.push_back(places.installed[0] == '/' ? places.installed
                                               : beside(places.installed).string());
  }
  return paths;
}

}  // namespace con
