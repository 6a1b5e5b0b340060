// Keys as terminals send them, decoded into DOS key codes.
#if __has_include(<term.h>)
#include <curses.h>
#include <term.h>
#define HAVE_TERMINFO 1
#undef lines
#undef columns
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "console/display/terminal_keys.h"
#include "gtest/gtest.h"

namespace {

using con::term::extended_key;
using con::term::KeyDecoder;
using con::term::Keystroke;
using con::term::plain_key;

// Everything the bytes decide, then what a timeout decides about the rest.
std::vector<Keystroke> decode(KeyDecoder& d, const std::string& bytes) {
  std::vector<Keystroke> keys;
  Keystroke k;
  for (unsigned char b : bytes) {
    while (!d.push(b))
      while (d.next(k, true)) keys.push_back(k);
    while (d.next(k, false)) keys.push_back(k);
  }
  while (d.next(k, true)) keys.push_back(k);
  return keys;
}

std::vector<Keystroke> decode(const std::string& bytes) {
  KeyDecoder d;
  return decode(d, bytes);
}

std::string show(const std::vector<Keystroke>& keys) {
  std::string s;
  for (const Keystroke& k : keys) {
    if (!s.empty()) s += ' ';
    s += k.count == 2 ? "0," + std::to_string(k.codes[1]) : std::to_string(k.codes[0]);
  }
  return s;
}

struct Case {
  const char* terminal;
  const char* bytes;
  const char* keys;  // as the probe writes them: "0,59" extended, "27" plain
};

// What xterm, VTE-based terminals, rxvt, tmux and screen, and the Linux console send for the
// keys the programs use, in normal and application cursor mode.
const Case kCases[] = {
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "0,59 0,60 0,61 0,62"},
    {"xterm F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     "0,63 0,64 0,65 0,66 0,67 0,68"},
    {"xterm arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", "0,72 0,80 0,75 0,77"},
    {"xterm app arrows", "\x1bOA\x1bOB\x1bOD\x1bOC", "0,72 0,80 0,75 0,77"},
    {"xterm home end", "\x1b[H\x1b[F\x1bOH\x1bOF", "0,71 0,79 0,71 0,79"},
    {"xterm edit keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0,82 0,83 0,73 0,81"},
    {"xterm ctrl home end", "\x1b[1;5H\x1b[1;5F", "0,119 0,117"},
    {"xterm modified F keys", "\x1b[1;2P\x1b[15;5~\x1b[1;3S", "0,84 0,98 0,107"},
    {"VTE shifted arrows", "\x1b[1;2A\x1b[1;2B", "0,72 0,80"},
    {"VTE ctrl page keys", "\x1b[5;5~\x1b[6;5~", "0,132 0,118"},
    {"rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "0,59 0,60 0,61 0,62"},
    {"rxvt home end", "\x1b[7~\x1b[8~", "0,71 0,79"},
    {"rxvt ctrl home end", "\x1b[7^\x1b[8^", "0,119 0,117"},
    {"rxvt shift and ctrl arrows", "\x1b[a\x1bOd\x1b[2$", "0,72 0,115 0,82"},
    {"tmux and screen", "\x1b[1~\x1b[4~\x1bOA\x1b[1;5H", "0,71 0,79 0,72 0,119"},
    {"linux F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "0,59 0,60 0,61 0,62 0,63"},
    {"linux F6 home end", "\x1b[17~\x1b[1~\x1b[4~", "0,64 0,71 0,79"},
    {"Alt digits are F1-F10",
     "\x1b"
     "1\x1b"
     "5\x1b"
     "0",
     "0,59 0,63 0,68"},
    {"Alt letters", "\x1bx\x1bQ", "0,45 0,16"},
    {"Backspace 127 or 8", "\x7f\x08", "8 8"},
    {"Enter Tab Ctrl-C Ctrl-Z", "\r\t\x03\x1a", "13 9 3 26"},
    {"Esc alone", "\x1b", "27"},
    {"Esc before a sequence", "\x1b\x1b[A", "27 0,72"},
    {"shift tab", "\x1b[Z", "0,15"},
    {"CSI u keys", "\x1b[27u\x1b[97;5u", "27 1"},
    {"UTF-8 text as code page 437", "\xc3\xa9\xe2\x96\x91\xc3\x9f", "130 176 225"},
    {"characters without a code dropped",
     "\xe2\x82\xac"
     "a",
     "97"},
    {"symbols of control codes dropped",
     "\xe2\x98\xba"
     "b",
     "98"},
    {"broken UTF-8 dropped",
     "\xc3(\x80\xff"
     "c",
     "40 99"},
    {"unknown sequences swallowed whole", "\x1b[200~\x1b[?1;2c\x1b[<0;3;4M\x1bP1$r0m\x1b\\x",
     "120"},
};

TEST(TerminalKeys, DecodesWhatTerminalsSend) {
  for (const Case& c : kCases) EXPECT_EQ(show(decode(c.bytes)), c.keys) << c.terminal;
}

TEST(TerminalKeys, WaitsForTheRestOfASequenceUntilTheTimeout) {
  KeyDecoder d;
  Keystroke k;
  for (unsigned char b : std::string("\x1b[1;5")) d.push(b);
  EXPECT_FALSE(d.next(k, false)) << "a split sequence must wait for its end";
  EXPECT_TRUE(d.pending());
  d.push('H');
  ASSERT_TRUE(d.next(k, false));
  EXPECT_EQ(k, extended_key(119));

  d.push(0x1b);
  EXPECT_FALSE(d.next(k, false)) << "ESC could start a sequence";
  ASSERT_TRUE(d.next(k, true));
  EXPECT_EQ(k, plain_key(27));
  d.push('a');
  ASSERT_TRUE(d.next(k, false)) << "after the timeout 'a' is a key of its own";
  EXPECT_EQ(k, plain_key('a'));

  for (unsigned char b : std::string("\xe2\x96")) d.push(b);
  EXPECT_FALSE(d.next(k, false));
  d.push(0x93);
  ASSERT_TRUE(d.next(k, false));
  EXPECT_EQ(k, plain_key(178));  // dark shade
}

TEST(TerminalKeys, TerminalStringsWinAndFloodsDoNotJam) {
  KeyDecoder d;
  d.add("\x1b[W", extended_key(59));  // a string no common form knows
  d.add("\x1bOP", extended_key(60));  // overriding a common form
  d.add("q", extended_key(61));       // not an escape string: ignored
  EXPECT_EQ(show(decode(d, "\x1b[W\x1bOPq")), "0,59 0,60 113");

  // A run of junk longer than the buffer still ends and leaves the decoder usable.
  EXPECT_EQ(show(decode(d, "\x1b[" + std::string(200, '1') + "~z")), "122");
}

// The key strings of the terminal descriptions installed here decode to the right codes.
TEST(TerminalKeys, TerminfoStringsOfRealTerminals) {
#if !defined(HAVE_TERMINFO)
  GTEST_SKIP() << "built without terminfo";
#else
  struct Cap {
    const char* name;
    Keystroke key;
  };
  const Cap caps[] = {{"kf1", extended_key(59)},   {"kf5", extended_key(63)},
                      {"kf10", extended_key(68)},  {"kcuu1", extended_key(72)},
                      {"kcub1", extended_key(75)}, {"khome", extended_key(71)},
                      {"kend", extended_key(79)},  {"knp", extended_key(81)},
                      {"kdch1", extended_key(83)}, {"kHOM5", extended_key(119)}};
  int checked = 0;
  for (const char* term :
       {"xterm-256color", "vte-256color", "rxvt-unicode", "screen", "tmux-256color", "linux"}) {
    KeyDecoder d;
    if (!con::term::add_terminfo_keys(d, term, -1)) continue;
    int error = 0;
    if (setupterm(const_cast<char*>(term), -1, &error) != OK) continue;
    for (const Cap& c : caps) {
      const char* s = tigetstr(const_cast<char*>(c.name));
      if (s == nullptr || s == reinterpret_cast<const char*>(-1)) continue;
      const std::vector<Keystroke> keys = decode(d, s);
      ASSERT_EQ(keys.size(), 1u) << term << " " << c.name;
      EXPECT_EQ(keys[0], c.key) << term << " " << c.name;
      ++checked;
    }
    del_curterm(cur_term);
  }
  if (checked == 0) GTEST_SKIP() << "no terminal descriptions installed";
#endif
}

}  // namespace
