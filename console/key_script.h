// Key scripts: keystrokes, pauses and snapshot requests read from a text file instead of the
// keyboard. See the README for the format.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace con {

struct ScriptKey {
  std::uint8_t codes[2] = {0, 0};
  std::uint8_t count = 1;          // 1 plain, 2 extended (0 then scan code)
  std::uint32_t gap_ms = 100;      // typed this long after the previous key was read
  std::vector<std::string> snaps;  // written just before this key is typed
  int line = 0;                    // source line, for messages
};

struct KeyScript {
  std::vector<ScriptKey> keys;
  std::vector<std::string> final_snaps;  // written when the program ends
  std::size_t next = 0;                  // next key to type
};

// Parses script text. On error returns false and sets error to "TOKEN (line N): reason".
bool parse_key_script(const std::string& text, KeyScript& out, std::string& error);

}  // namespace con
