// Reading a text snapshot back into a machine's screen (rows, cells, cursor, DAC entries
// 0-63, bells), so a snapshot taken by a key script can be drawn as a PNG afterwards.
#pragma once
#include <string>

namespace con {

struct Machine;

// Parses snapshot text into m. False with "line N: reason" when it is not a snapshot; m may
// then be partly filled.
bool read_text_snapshot(const std::string& text, Machine& m, std::string& error);

}  // namespace con
