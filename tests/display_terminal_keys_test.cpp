// Keys as terminals send them, decoded into DOS key codes.
#if __has_include(<term.h>)
#include <curses.h>
#include <term.h>
#define HAVE_TERMINFO 1
#undef lines
#undef columns
#endif

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/display/terminal_keys.h"
#include "gtest/gtest.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"

namespace {

using con::term::extended_key;
using con::term::KeyDecoder;
using con::term::Keystroke;
using con::term::plain_key;

// Everything the bytes decide when they arrive in reads of that size (0: all at once), then
// what the timeout decides about the rest.
std::vector<Keystroke> decode(KeyDecoder& d, const std::string& bytes, std::size_t read = 0) {
  std::vector<Keystroke> keys;
  Keystroke k;
  const std::size_t step = read == 0 ? bytes.size() : read;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    // A read goes in whole, and its keys are taken afterwards, as far as the decoder can hold
    // them.
    for (std::size_t i = at; i < std::min(at + step, bytes.size()); ++i)
      while (!d.push(static_cast<unsigned char>(bytes[i])))
        while (d.next(k)) keys.push_back(k);
    while (d.next(k)) keys.push_back(k);
  }
  while (!d.time_out())
    while (d.next(k)) keys.push_back(k);
  while (d.next(k)) keys.push_back(k);
  return keys;
}

std::vector<Keystroke> decode(const std::string& bytes, std::size_t read = 0) {
  KeyDecoder d;
  return decode(d, bytes, read);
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
    {"linux shift tab", "\x1b\t", "0,15"},
    {"Alt digits are F1-F10",
     "\x1b"
     "1\x1b"
     "5\x1b"
     "0",
     "0,59 0,63 0,68"},
    {"Alt letters", "\x1bx\x1bQ", "0,45 0,16"},
    {"8-bit meta Alt digits in UTF-8", "\xc2\xb1\xc2\xb5\xc2\xb0", "0,59 0,63 0,68"},
    {"8-bit meta Alt digits as bytes", "\xb1\xb9", "0,59 0,67"},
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

// However the bytes of a key are split into reads, the key is the same; keys follow one
// another in any number.
TEST(TerminalKeys, EveryReadSplitGivesTheSameKeys) {
  for (const Case& c : kCases) {
    const std::string bytes = c.bytes;
    for (std::size_t at = 1; at < bytes.size(); ++at) {
      KeyDecoder d;
      Keystroke k;
      std::vector<Keystroke> keys;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_TRUE(d.push(static_cast<unsigned char>(bytes[i])));
        if (i + 1 == at)  // the first read ends here
          while (d.next(k)) keys.push_back(k);
      }
      d.time_out();
      while (d.next(k)) keys.push_back(k);
      EXPECT_EQ(show(keys), c.keys) << c.terminal << ", split at " << at;
    }
  }
}

TEST(TerminalKeys, BurstsOfKeysInReadsOfAnySize) {
  struct Burst {
    const char* name;
    std::string bytes, keys;
  };
  std::vector<Burst> bursts;
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  auto repeat_keys = [](const std::string& k, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + k;
    return out;
  };
  for (int n : {30, 40, 300}) {
    bursts.push_back({"Down", repeat("\x1b[B", n), repeat_keys("0,80", n)});
    bursts.push_back({"Up in application mode", repeat("\x1bOA", n), repeat_keys("0,72", n)});
    bursts.push_back({"Ctrl-Home", repeat("\x1b[1;5H", n), repeat_keys("0,119", n)});
    bursts.push_back({"e acute", repeat("\xc3\xa9", n), repeat_keys("130", n)});
    bursts.push_back({"shades", repeat("\xe2\x96\x91\xe2\x96\x92", n), repeat_keys("176 177", n)});
  }
  // Every case of the table after one another, some of them twice (the lone Esc last: any
  // byte after it would make it Alt).
  Burst mixed{"mixed", "", ""};
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : kCases) {
      if (std::string(c.bytes) == "\x1b") continue;
      mixed.bytes += c.bytes;
      mixed.keys += (mixed.keys.empty() ? "" : " ") + std::string(c.keys);
    }
  }
  mixed.bytes += "\x1b";
  mixed.keys += " 27";
  bursts.push_back(mixed);

  for (const Burst& b : bursts) {
    for (std::size_t read : {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64},
                             std::size_t{65}, std::size_t{256}, std::size_t{0}}) {
      EXPECT_EQ(show(decode(b.bytes, read)), b.keys)
          << b.name << " in reads of " << read << " (" << b.bytes.size() << " bytes)";
    }
  }
}

TEST(TerminalKeys, OnlyAnUnfinishedSequenceWaitsForTheTimeout) {
  KeyDecoder d;
  Keystroke k;
  for (unsigned char b : std::string("\x1b[B\x1b[1;5")) d.push(b);
  ASSERT_TRUE(d.next(k)) << "a complete key is decided without the timeout";
  EXPECT_EQ(k, extended_key(80));
  EXPECT_FALSE(d.next(k)) << "a split sequence must wait for its end";
  EXPECT_TRUE(d.pending());
  d.push('H');
  ASSERT_TRUE(d.next(k));
  EXPECT_EQ(k, extended_key(119));
  EXPECT_FALSE(d.pending());

  d.push(0x1b);
  EXPECT_FALSE(d.next(k)) << "ESC could start a sequence";
  d.time_out();
  ASSERT_TRUE(d.next(k));
  EXPECT_EQ(k, plain_key(27));
  d.push('a');
  ASSERT_TRUE(d.next(k)) << "after the timeout 'a' is a key of its own";
  EXPECT_EQ(k, plain_key('a'));

  for (unsigned char b : std::string("\xe2\x96")) d.push(b);
  EXPECT_FALSE(d.next(k));
  d.push(0x93);
  ASSERT_TRUE(d.next(k));
  EXPECT_EQ(k, plain_key(178));  // dark shade

  // Cut short by a control byte: the byte is still a key.
  EXPECT_EQ(show(decode("\x1bO\x03\x1b[[\x1a")), "3 26");
}

TEST(TerminalKeys, EscTimeoutFollowsEscdelay) {
  struct {
    const char* value;
    std::uint64_t us;
  } const cases[] = {{nullptr, 40000}, {"", 40000},       {"0", 0},
                     {"25", 25000},    {"1000", 1000000}, {"abc", 40000},
                     {"10ms", 40000},  {"-5", 40000},     {"99999999999", 40000}};
  for (const auto& c : cases)
    EXPECT_EQ(con::term::esc_timeout_us(c.value), c.us) << (c.value ? c.value : "(unset)");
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

// Where the terminal's Meta key never sets the eighth bit, U+00B0-U+00B9 are the text they
// show; in a set of one byte per character the meta bytes are Alt+digit or that set's text.
TEST(TerminalKeys, MetaDigitsAsTextWhereTheTerminalSaysSo) {
  std::uint8_t latin1[128] = {};
  latin1[0xb1 - 0x80] = 241;  // ±
  latin1[0xe9 - 0x80] = 130;  // é
  struct {
    bool meta, one_byte_set;
    const char* bytes;
    const char* keys;
  } const cases[] = {
      {false, false, "\xc2\xb0\xc2\xb1\xc2\xb2\xb1", "248 241 253 0,59"},
      {true, true, "\xb1\xe9", "0,59 130"},
      {false, true, "\xb1\xe9", "241 130"},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.set_meta_digits(c.meta);
    if (c.one_byte_set) d.set_upper_half(latin1);
    EXPECT_EQ(show(decode(d, c.bytes)), c.keys) << c.bytes;
  }
}

// A terminal string without its end (a pasted link cut off, an answer lost halfway) is taken
// out of the keys only up to a length and up to a pause: the keys after it arrive.
TEST(TerminalKeys, TerminalStringsEndByLengthAndPause) {
  const std::string link = "\x1b]8;;https://example.org/" + std::string(250, 'a');
  for (const std::string introducer : {"]", "P", "_", "^", "X"}) {
    for (const std::string& garbage :
         {"\x1b" + introducer + "0;short", "\x1b" + introducer + std::string(300, 'b'), link,
          link + "\x1b"}) {
      KeyDecoder d;
      std::vector<Keystroke> keys = decode(d, garbage);
      EXPECT_FALSE(d.pending());
      keys = decode(d, "\x1b[A\r\x1a\x1b");
      EXPECT_EQ(show(keys), "0,72 13 26 27") << introducer << " " << garbage.size() << " bytes";
    }
  }
  // Without a pause: the string's first bytes are dropped, the rest typed.
  const std::size_t dropped = KeyDecoder::kMaxString;
  std::string typed;
  for (std::size_t i = 0; i < 300 + 2 - dropped; ++i) typed += "97 ";
  EXPECT_EQ(show(decode("\x1b]" + std::string(300, 'a') + "q")), typed + "113");
  // An ESC that does not end the string starts the next sequence, early or late in it.
  EXPECT_EQ(show(decode("\x1b]0;title\x1b[A")), "0,72");
  EXPECT_EQ(show(decode("\x1b]" + std::string(100, 'a') + "\x1b[B\x1bP1\x07z")), "0,80 122");
}

// The key strings of the terminal descriptions installed here decode to the right codes, by
// the built-in forms alone (a terminal whose description is missing or wrong) and with the
// description's strings loaded as the terminal display loads them.
TEST(TerminalKeys, TerminfoStringsOfRealTerminals) {
#if !defined(HAVE_TERMINFO)
  GTEST_SKIP() << "built without terminfo";
#else
  struct Cap {
    const char* name;
    Keystroke key;
  };
  const Cap caps[] = {
      {"kf1", extended_key(59)},    {"kf5", extended_key(63)},    {"kf10", extended_key(68)},
      {"kf12", extended_key(134)},  {"kcuu1", extended_key(72)},  {"kcud1", extended_key(80)},
      {"kcub1", extended_key(75)},  {"kcuf1", extended_key(77)},  {"khome", extended_key(71)},
      {"kend", extended_key(79)},   {"kpp", extended_key(73)},    {"knp", extended_key(81)},
      {"kich1", extended_key(82)},  {"kdch1", extended_key(83)},  {"kcbt", extended_key(15)},
      {"kHOM5", extended_key(119)}, {"kEND5", extended_key(117)}, {"kLFT5", extended_key(115)},
      {"kRIT5", extended_key(116)}, {"kPRV5", extended_key(132)}, {"kNXT5", extended_key(118)}};
  int checked = 0;
  for (const char* term :
       {"xterm-256color", "vte-256color", "rxvt-unicode", "screen", "tmux-256color", "linux"}) {
    KeyDecoder loaded;
    if (!con::term::add_terminfo_keys(loaded, term, -1)) continue;
    int error = 0;
    if (setupterm(const_cast<char*>(term), -1, &error) != OK) continue;
    for (const Cap& c : caps) {
      const char* s = tigetstr(const_cast<char*>(c.name));
      if (s == nullptr || s == reinterpret_cast<const char*>(-1)) continue;
      EXPECT_EQ(show(decode(s)), show({c.key}))
          << term << " " << c.name << " by the built-in forms";
      EXPECT_EQ(show(decode(loaded, s)), show({c.key})) << term << " " << c.name << " loaded";
      ++checked;
    }
    del_curterm(cur_term);
  }
  if (checked == 0) GTEST_SKIP() << "no terminal descriptions installed";
#endif
}

// Alt+1 as terminals send it (ESC 1, and the 8-bit meta form as UTF-8 and as a byte) reaches
// a program as F1 where the terminal's description has a Meta key; elsewhere the character
// stays text.
TEST(TerminalKeys, AltDigitsOnAPtyInBothForms) {
  const std::string probe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";
  if (access(probe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
  const std::filesystem::path dir = support::temp_dir("/tmp/tvk-altkeys.");
  ASSERT_FALSE(dir.empty());
  const struct {
    const char* term;
    const char* codes;
  } cases[] = {{"xterm-256color", "0,59 0,59 0,63 "}, {"vte-256color", "0,59 241 0,63 "}};
  for (const auto& c : cases) {
    const std::string log = (dir / c.term).string();
    const support::PtyRun run = support::run_on_pty(
        {probe}, {std::string("TERM=") + c.term, "LANG=C.UTF-8", "PROBE_FILE=" + log},
        {{"PROBE",
          "\x1b"
          "1"},
         {"", "\xc2\xb1", 0, 200},
         {"", "\xb5", 0, 200},
         {"", "q", 0, 300}});
    EXPECT_EQ(run.status, 0) << c.term;
    EXPECT_EQ(support::read_file(log), c.codes) << c.term;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
