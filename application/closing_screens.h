// The screens that frame a run: the opening credits, the thank-you and send-to screens after
// a saved essay, and the goodbye screen.
#pragma once
#include <array>
#include <cstdint>

#include "console/cell.h"

namespace app {

// A line as the colour sweep takes it: 80 cells as 160 bytes, character then attribute.
using SweepLine = std::array<std::uint8_t, 160>;

extern SweepLine credit_line;
extern SweepLine end1, end2, end3, end4;
extern SweepLine bye_line;

// Where a finished application goes. Read from the settings file (see settings_places.h);
// empty when there is none.
struct SendToSettings {
  char board[31] = "";     // the group's headquarters board
  char phone[31] = "";     // its telephone number, groups of digits with separators
  char username[21] = "";  // the account to log on with
  char password[21] = "";
};
extern SendToSettings send_to_settings;

constexpr const char* kSettingsFileName = "tvkapp.ini";

// Reads the settings from a DOS path. False (and settings empty) when it cannot be opened.
bool read_send_to_settings(const char* dos_path, SendToSettings& out);

// The send-to screen for rows 12-24, made from the artwork and the settings.
extern std::array<con::cell, 1040> send_to;
void build_send_to(const SendToSettings& settings, std::array<con::cell, 1040>& out);

extern const std::array<con::cell, 1680> bye_bye;  // rows 0-20, placed at offset 0

// Milliseconds between the lines of the thank-you screen.
constexpr unsigned kFinishPauseMs = 1500;

void STARTING_CREDITS();
void FINISH_APP();
[[noreturn]] void CLOSE_UP();

}  // namespace app
