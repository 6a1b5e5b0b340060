// The key-script parser on any text: a script it takes holds only keystrokes a keyboard can
// type, with its waits and snapshots in keystroke order; a script it refuses gets a message
// that quotes at most 40 bytes of the token and no byte a terminal would act on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  con::KeyScript script;
  std::string error;
  if (!con::parse_key_script(text, script, error)) {
    // "TOKEN (line N): reason", TOKEN at most 40 bytes, each shown as up to 4 ("\xNN"), then
    // "...".
    const std::size_t line = error.find(" (line ");
    if (line == std::string::npos || line > 40 * 4 + 3) std::abort();
    for (char c : error)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
        std::abort();
    return 0;
  }
  for (const con::ScriptKey& k : script.keys) {
    if (k.count == 2 && (k.codes[0] != 0 || k.codes[1] == 0)) std::abort();
    if (k.count != 1 && k.count != 2) std::abort();
  }
  for (std::size_t i = 0; i < script.gaps.size(); ++i) {
    if (script.gaps[i].key >= script.keys.size()) std::abort();
    if (i > 0 && script.gaps[i].key <= script.gaps[i - 1].key) std::abort();
  }
  for (std::size_t i = 0; i < script.snaps.size(); ++i) {
    const con::ScriptSnap& s = script.snaps[i];
    if (s.key > script.keys.size() || s.path.empty()) std::abort();
    if (s.path.find('\0') != std::string::npos) std::abort();
    if (i > 0 && s.key < script.snaps[i - 1].key) std::abort();
  }
  return 0;
}
