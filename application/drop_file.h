// A board's DOOR32.SYS drop file (--dropfile): eleven lines the board writes for the door it
// starts. tvkapp reads the line the caller is on, the minutes the caller has left and the
// terminal emulation.
#pragma once
#include <string>

namespace app {

struct DropFile {
  int comm_type = 0;   // 0 local (standard input and output), 1 serial, 2 telnet
  long time_left = 0;  // minutes
  int emulation = 1;   // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
  std::string user_name;
  std::string handle;
  int node = 0;
};

// The file's text read line by line (CR LF or LF); false with a one-line message for a file
// that is short, or whose numbers are not numbers.
bool read_door32(const std::string& text, DropFile& out, std::string& error);

// --dropfile=PATH: reads it; a caller on standard input and output is served, with the
// emulation's character set and the time left as the session's bound. Other comm types
// are refused with a message.
bool take_dropfile(const char* path, std::string& error);

}  // namespace app
