#include "console/display/terminal_query.h"

#include <cstring>
#include <initializer_list>

namespace con::term {

namespace {

bool starts_with(const char* s, const char* prefix) {
  return s != nullptr && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The name in an XTVERSION answer is its text up to the version: "XTerm(388)" is XTerm.
bool named(const QueryAnswers& a, const char* name) {
  const std::size_t n = std::strlen(name);
  return std::strncmp(a.version(), name, n) == 0 &&
         (a.version()[n] == '(' || a.version()[n] == ' ');
}

bool is_st(const char* term) {
  return term != nullptr && (std::strcmp(term, "st") == 0 || starts_with(term, "st-"));
}

// Terminals that draw 24-bit colour exactly, by their answers: XTVERSION's name, or TERM
// with the DA1 answer of that terminal (rxvt-unicode, st, alacritty and mlterm give no
// version; mlterm reads 24-bit colour back as a 256-colour one but draws it exactly).
bool draws_truecolor(const char* term, const QueryAnswers& a) {
  for (const char* name : {"XTerm", "mlterm", "foot", "WezTerm", "kitty", "VTE", "iTerm2"})
    if (named(a, name)) return true;
  if (starts_with(term, "rxvt-unicode") && std::strcmp(a.da1(), "?1;2") == 0) return true;
  if (starts_with(term, "mlterm") && starts_with(a.da1(), "?63;")) return true;
  return (is_st(term) || starts_with(term, "alacritty")) && std::strcmp(a.da1(), "?6") == 0;
}

// Terminals that blink text themselves (xterm and mlterm show blinking text steady).
// Multiplexers keep the attribute for the terminal they run in.
bool blinks_itself(const char* term, const QueryAnswers& a) {
  for (const char* name : {"foot", "WezTerm", "VTE", "iTerm2", "tmux"})
    if (named(a, name)) return true;
  if (starts_with(term, "screen") || starts_with(term, "tmux")) return true;
  return is_st(term) && std::strcmp(a.da1(), "?6") == 0;
}

}  // namespace

const char* terminal_query(bool colours, bool sync) {
  // 48;2 sets a background that DECRQSS (DCS $ q m ST) reads back; SGR 0 undoes it. CSI > 0 q
  // asks the version, OSC 4 the colour of palette slot 1.
  if (colours && sync)
    return "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>0q\x1b]4;1;?\x1b\\\x1b[?2026$p\x1b[c";
  if (colours) return "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>0q\x1b]4;1;?\x1b\\\x1b[c";
  if (sync) return "\x1b[?2026$p\x1b[c";
  return "";
}

void QueryAnswers::take(std::uint8_t byte) {
  const bool in_string = len_ >= 2 && (seq_[1] == 'P' || seq_[1] == ']');
  // Some terminals end a string with a bare ESC: anything but the backslash after it ends
  // the string all the same, and the byte goes on to what follows.
  if (in_string && len_ >= 3 && seq_[len_ - 1] == 0x1b && byte != '\\') {
    take(static_cast<std::uint8_t>('\\'));
    take(byte);
    return;
  }
  if (byte == 0x1b && !in_string) {
    len_ = 0;  // a new sequence (inside a string it may be the ESC of its ST)
  } else if (len_ == 0) {
    return;  // typed text
  }
  if (len_ == sizeof seq_ - 1) {
    len_ = 0;  // too long to be an answer
    return;
  }
  seq_[len_++] = static_cast<char>(byte);
  decide();
}

void QueryAnswers::decide() {
  if (len_ < 2) return;
  const char kind = seq_[1];
  if (kind == 'P' || kind == ']') {  // DCS or OSC ... ESC backslash (OSC also BEL)
    const bool bel = kind == ']' && seq_[len_ - 1] == '\a';
    if (!bel && (len_ < 4 || seq_[len_ - 2] != 0x1b || seq_[len_ - 1] != '\\')) return;
    seq_[len_ - (bel ? 1 : 2)] = '\0';
    const char* body = seq_ + 2;
    ++answers_;
    if (kind == ']') {
      if (starts_with(body, "4;1;rgb:")) palette_ = true;
    } else if (starts_with(body, ">|")) {
      std::strncpy(version_, body + 2, sizeof version_ - 1);
    } else {
      const char* rq = std::strstr(body, "1$r");
      if (rq != nullptr &&
          (std::strstr(rq, "1:2:3") != nullptr || std::strstr(rq, "1;2;3") != nullptr))
        truecolor_ = true;
    }
    len_ = 0;
  } else if (kind == '[') {  // CSI ... final
    const auto last = static_cast<unsigned char>(seq_[len_ - 1]);
    if (len_ < 3 || last < 0x40 || last > 0x7e) return;
    if (seq_[2] == '?' && last == 'c') {
      const std::size_t n = len_ - 3 < sizeof da1_ - 1 ? len_ - 3 : sizeof da1_ - 1;
      std::memcpy(da1_, seq_ + 2, n);
      da1_[n] = '\0';
      done_ = true;
      ++answers_;
    }
    // CSI ? 2026 ; n $ y: set (1) or reset (2) means the terminal knows the mode.
    if (last == 'y' && len_ == 11 && std::memcmp(seq_ + 2, "?2026;", 6) == 0 &&
        (seq_[8] == '1' || seq_[8] == '2') && seq_[9] == '$') {
      sync_ = true;
      ++answers_;
    }
    len_ = 0;
  } else {
    len_ = 0;
  }
}

TerminalChoice choose_for_terminal(ColourMode described, bool lists_blink, const char* term,
                                   const QueryAnswers& answers, bool slow_link) {
  TerminalChoice choice{described, lists_blink && (slow_link || blinks_itself(term, answers))};
  const bool coloured = described != ColourMode::mono && described != ColourMode::linux_palette;
  if (!coloured) return choice;
  if (slow_link && answers.palette())
    choice.colour = ColourMode::osc_palette;
  else if (described != ColourMode::truecolor &&
           (answers.truecolor() || draws_truecolor(term, answers)))
    choice.colour = ColourMode::truecolor;
  else if (described != ColourMode::truecolor && answers.palette())
    choice.colour = ColourMode::osc_palette;
  return choice;
}

}  // namespace con::term
