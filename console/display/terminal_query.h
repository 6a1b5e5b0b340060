// What a terminal says about itself when asked at start-up: whether it takes 24-bit colours
// (it reports back a 24-bit background that was set, DECRQSS), its name and version
// (XTVERSION), whether it tells the colours of its palette (an OSC 4 question), whether it
// knows synchronized updates (DECRQM 2026), and the answer to DA1, which every such terminal
// sends last. The answers are picked out of the input wherever they come, late ones too; the
// bytes still go to the key decoder, which drops them, so keys typed meanwhile are kept.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/display/terminal_colour.h"

namespace con::term {

// The question: with colours the 24-bit background set and asked back, the terminal's
// version and one of its palette's colours; with sync DECRQM; then DA1. Empty when nothing
// is to be asked.
const char* terminal_query(bool colours, bool sync);

// The palette reset that undoes the colours an OSC 4 palette was given.
inline constexpr char kPaletteResetOsc[] = "\x1b]104\x1b\\";

class QueryAnswers {
 public:
  void take(std::uint8_t byte);
  void take(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) take(bytes[i]);
  }
  bool truecolor() const { return truecolor_; }
  bool sync() const { return sync_; }
  // The terminal told a colour of its palette.
  bool palette() const { return palette_; }
  // XTVERSION's text ("XTerm(388)", "tmux 3.3a"; empty without an answer).
  const char* version() const { return version_; }
  // DA1's parameters ("?1;2"; empty before the answer).
  const char* da1() const { return da1_; }
  // The DA1 answer came: nothing more is to be expected.
  bool done() const { return done_; }
  // How many answers were taken (a change to look at again).
  int answers() const { return answers_; }

 private:
  void decide();
  char seq_[128];
  std::size_t len_ = 0;
  bool truecolor_ = false, sync_ = false, palette_ = false, done_ = false;
  char version_[64] = {};
  char da1_[32] = {};
  int answers_ = 0;
};

// What the display makes of a terminal: its colours, and whether it blinks text itself.
struct TerminalChoice {
  ColourMode colour;
  bool blinks;
};

// described: the colours its description (and COLORTERM) give; lists_blink: the description
// has a blink attribute; term: TERM. 24-bit colour where the terminal confirmed it or is
// one known to draw it exactly, else its palette set to the VGA colours where it tells its
// palette, else what its description gives. The terminal blinks text only where it is one
// known to do so. On a slow link (slow_link) fades and blink must not repaint: the palette
// is taken wherever the terminal tells it, and blink is left to any terminal that lists it.
TerminalChoice choose_for_terminal(ColourMode described, bool lists_blink, const char* term,
                                   const QueryAnswers& answers, bool slow_link = false);

}  // namespace con::term
