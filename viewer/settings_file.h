// tvkview's settings file: a user's defaults for the options, one "key = value" a line
// ('#' or ';' starts a comment line). The user's ($XDG_CONFIG_HOME/tvkview/tvkview.ini, or
// ~/.config/tvkview/), else the installed one; the command line's options win.
#pragma once
#include <string>

#include "console/command_line.h"

namespace view {

constexpr const char* kViewerSettingsFileName = "tvkview.ini";

// What the settings file sets that no option does.
struct ViewerSettings {
  std::string mask = "*.TVK";  // the file list's first mask
};
extern ViewerSettings viewer_settings;

// Applies the settings of the file's text: as-drawn (on, off), ice (off, on, auto), charset
// (the names --charset takes), mask (*.EXT or EXT, up to three characters, or *.*). False
// with "PATH:LINE: message" at the first unknown key or bad value.
bool apply_settings_text(const std::string& text, const std::string& path,
                         const con::ProgramInfo& program, std::string& error);

// The first settings file of the places that is there, applied; true when there is none.
bool read_viewer_settings(const con::ProgramInfo& program, std::string& error);

}  // namespace view
