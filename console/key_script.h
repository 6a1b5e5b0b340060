// Key scripts: keystrokes, pauses and snapshot requests read from a text file instead of the
// keyboard. See the README for the format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace con {

// How long after the previous keystroke was read the next one is typed, unless wait: says.
constexpr std::uint32_t kDefaultGapMs = 100;

struct ScriptKey {
  std::uint8_t codes[2] = {0, 0};
  std::uint8_t count = 1;  // 1 plain, 2 extended (0 then scan code)
};

// What only a few keystrokes carry is kept beside them, so a script costs a few bytes per
// keystroke.
struct ScriptGap {
  std::size_t key;  // the keystroke it comes before
  std::uint32_t ms;
};
struct ScriptSnap {
  std::size_t key;  // written just before this keystroke is typed; keys.size(): at the end
  std::string path;
};

struct KeyScript {
  std::vector<ScriptKey> keys;
  std::vector<ScriptGap> gaps;    // every gap other than the default, by keystroke
  std::vector<ScriptSnap> snaps;  // by keystroke
  std::size_t next = 0;           // next keystroke to type
  std::size_t next_snap = 0;      // first snapshot not yet written or passed over
};

// Parses script text. On error returns false and sets error to "TOKEN (line N): reason", the
// token cut to about 40 bytes, with every byte that is not printable ASCII written as \xNN.
bool parse_key_script(const std::string& text, KeyScript& out, std::string& error);

// The gap before keystroke key.
std::uint32_t script_gap_ms(const KeyScript& script, std::size_t key);

// The snapshots to write before keystroke key (keys.size(): at the end), in order; those of
// keystrokes before it are passed over, and none is handed out twice.
template <typename Write>
void take_script_snaps(KeyScript& script, std::size_t key, Write&& write) {
  while (script.next_snap < script.snaps.size() && script.snaps[script.next_snap].key <= key) {
    if (script.snaps[script.next_snap].key == key) write(script.snaps[script.next_snap].path);
    ++script.next_snap;
  }
}

}  // namespace con
