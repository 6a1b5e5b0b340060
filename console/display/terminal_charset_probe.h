// Telling the client's character set by asking it (--charset=auto): one two-byte UTF-8
// character is written at the start of a line and the cursor's position asked for. A
// terminal that reads UTF-8 moved one column, one that shows a byte a cell (code page 437, a
// board terminal) two. Board terminals that terminfo does not know are named here too.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con::term {

// Column 1, U+00E9 in UTF-8, the cursor position report asked for.
inline constexpr char kCharsetProbe[] = "\r\xc3\xa9\x1b[6n";
// What the probe left on the line is wiped.
inline constexpr char kCharsetProbeWipe[] = "\r  \r";

enum class ProbeAnswer : std::uint8_t { none, utf8, byte_a_cell, other };

// Looks for the cursor position report (CSI row ; column R) in buf[0..len): takes it out
// (the bytes around it stay, in order) and says what it means. none while there is none.
ProbeAnswer take_probe_answer(std::uint8_t* buf, std::size_t& len);

// A board terminal: TERM syncterm or ansi-bbs (no terminfo description has them), or ansi
// on a line that reports no size. They get code page 437 (unless --charset says otherwise),
// the ansi description's colours (bold for bright), 80x25 when no size is reported, and no
// queries, which such terminals answer wrongly or not at all.
bool is_board_terminal(const char* term_name, bool size_reported);

}  // namespace con::term
