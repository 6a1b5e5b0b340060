// The start-up question to the terminal: its answers picked out of the input wherever they
// come, split or late, with the keys typed between them kept.
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "console/display/terminal_caps.h"
#include "console/display/terminal_keys.h"
#include "console/display/terminal_query.h"
#include "gtest/gtest.h"
#include "tests/support/pty.h"

namespace {

using con::term::ColourMode;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";

bool has_xterm_256color() {
  con::term::TermCaps caps;
  std::string error;
  return con::term::load_caps("xterm-256color", caps, error);
}

TEST(TerminalQuery, AnswersArePickedOutWhereverTheyComeAndKeysStay) {
  using con::term::KeyDecoder;
  using con::term::Keystroke;
  using con::term::QueryAnswers;
  struct Case {
    std::vector<std::string> chunks;
    bool truecolor, sync, done;
  };
  const Case cases[] = {
      // xterm: the background read back with colons, the mode known, DA1.
      {{"\x1bP1$r0;48:2:1:2:3m\x1b\\\x1b[?2026;2$y\x1b[?64;1;22c"}, true, true, true},
      // Split anywhere, keys typed between the answers.
      {{"x\x1bP1$r48;2;1;2", ";3m\x1b", "\\y\x1b[?20", "26;1$y\x1b[?6", "2c"}, true, true, true},
      // A 256-colour terminal: the nearest colour index comes back; the mode is unknown.
      {{"\x1bP1$r48;5;16m\x1b\\\x1b[?2026;0$y\x1b[?1;2c"}, false, false, true},
      // No answer to DECRQSS at all, and DA1 not yet.
      {{"\x1b[?1;2"}, false, false, false},
  };
  for (const Case& c : cases) {
    QueryAnswers a;
    KeyDecoder keys;
    std::string typed;
    for (const std::string& chunk : c.chunks) {
      a.take(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
      for (char b : chunk) keys.push(static_cast<std::uint8_t>(b));
      Keystroke k;
      while (keys.next(k)) typed += static_cast<char>(k.codes[0]);
    }
    SCOPED_TRACE(c.chunks[0]);
    EXPECT_EQ(a.truecolor(), c.truecolor);
    EXPECT_EQ(a.sync(), c.sync);
    EXPECT_EQ(a.done(), c.done);
    if (c.chunks.size() > 1) {
      EXPECT_EQ(typed, "xy");
    }
  }
}

// On a pseudo-terminal that plays xterm: the answer to the start-up query comes after a
// signal, or only after the first screen is drawn; a key typed meanwhile still arrives.
TEST(TerminalQuery, LateOrInterruptedAnswersStillGiveTwentyFourBitColour) {
  if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
  if (!has_xterm_256color()) GTEST_SKIP() << "no terminfo for xterm-256color";
  const std::string answer = "\x1bP1$r0;48:2:1:2:3m\x1b\\\x1b[?64;22c";
  struct Case {
    const char* name;
    std::vector<support::PtyKey> keys;
  };
  const Case cases[] = {
      {"interrupted by SIGWINCH",
       {{"\x1b[c", "a", SIGWINCH, 30}, {"\x1b[c", answer, SIGWINCH, 30}}},
      {"after the first frame", {{"\x1b[c", "a"}, {"PROBE", answer}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<support::PtyKey> keys = c.keys;
    keys.push_back({"97", "q"});
    const support::PtyRun run =
        support::run_on_pty({kProbe}, {"TERM=xterm-256color", "COLORTERM=", "LANG=C.UTF-8"}, keys);
    EXPECT_EQ(run.status, 0);
    const std::size_t asked = run.output.find("\x1b[c");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_NE(run.output.find("38;2;255;255;85", asked), std::string::npos) << "stayed in 256";
    EXPECT_NE(run.output.find("97"), std::string::npos) << "the key typed during the query";
  }
}

// Every synchronized update that is ended was started: the way out adds no end of its own
// after the last frame was written whole.
TEST(TerminalQuery, SynchronizedUpdatesEndOnlyWhereTheyStarted) {
  if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
  if (!has_xterm_256color()) GTEST_SKIP() << "no terminfo for xterm-256color";
  const std::string answer = "\x1b[?2026;2$y\x1b[?64;22c";
  const support::PtyRun run =
      support::run_on_pty({kProbe}, {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"},
                          {{"\x1b[c", answer}, {"PROBE", "q", 0, 300}});
  EXPECT_EQ(run.status, 0);
  int open = 0, started = 0;
  for (std::size_t at = 0; (at = run.output.find("\x1b[?2026", at)) != std::string::npos; ++at) {
    const char what = run.output[at + 7];
    if (what == 'h') ++open, ++started;
    if (what == 'l') {
      EXPECT_EQ(open, 1) << "an end at " << at << " without its start";
      open = 0;
    }
  }
  EXPECT_GT(started, 0) << "the answer turned synchronized updates on";
  EXPECT_EQ(open, 0);
}

// Whether the terminal was left to blink the probe's blinking B itself: an SGR 5 (not the 5
// of 38;5 or 48;5) sets the colours it is written in.
bool terminal_blinks_b(const std::string& out) {
  for (std::size_t at = out.find("mB"); at != std::string::npos; at = out.find("mB", at + 1)) {
    const std::size_t start = out.rfind("\x1b[", at);
    std::vector<std::string> params;
    std::string param;
    for (std::size_t i = start + 2; i < at; ++i) {
      if (out[i] == ';') {
        params.push_back(param);
        param.clear();
      } else {
        param += out[i];
      }
    }
    params.push_back(param);
    for (std::size_t i = 0; i < params.size(); ++i)
      if (params[i] == "5" && (i == 0 || (params[i - 1] != "38" && params[i - 1] != "48")))
        return true;
  }
  return false;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The probe on a pseudo-terminal that answers the start-up questions as each terminal does
// (or not at all): the colours its yellow on blue comes in, whether its blinking B is left
// to the terminal or drawn again at every phase, and the palette given back at the end.
TEST(TerminalQuery, ColoursAndBlinkFollowWhatTheTerminalAnswers) {
  if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
  // The answers as recorded from each terminal under X by tests/record_terminal_answers.sh.
  const std::string osc4_st = "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\";
  struct Case {
    const char* term;
    std::string answers;
    const char* probe;  // the SGR the probe's first word is written in
    bool terminal_blinks;
  };
  const Case cases[] = {
      // xterm 379 (Debian 12): DECRQSS, XTVERSION, its palette, DECRQM (2026 unknown), DA1
      // as a VT420. It shows blinking text steady.
      {"xterm",
       "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP>|XTerm(379)\x1b\\" + osc4_st +
           "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       "38;2;255;255;85;48;2;0;0;170mPROBE", false},
      {"xterm", "", "1;33;44mPROBE", false},
      // mlterm 3.9.0 (Debian 12): no version; DECRQSS reads the 24-bit background back as
      // 256-colour 16, yet it draws 24-bit colour exactly. No blink.
      {"mlterm",
       "\x1bP1$r0;48;5;16m\x1b\\" + osc4_st + "\x1b[?2026;0$y\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       "38;2;255;255;85;48;2;0;0;170mPROBE", false},
      {"mlterm", "", "1;33;44mPROBE", false},
      // rxvt-unicode 9.30 (Debian 12): its palette ended by a bare ESC, DA1 as a VT100 with
      // AVO; it shows no blink.
      {"rxvt-unicode-256color", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b[?2026;0$y\x1b[?1;2c",
       "38;2;255;255;85;48;2;0;0;170mPROBE", false},
      {"rxvt-unicode-256color", "", "38;5;227;48;5;19mPROBE", false},
      // st 0.9 (Debian 12): its palette with BEL, DA1 as a VT102.
      {"st-256color", "\x1b]4;1;rgb:cdcd/0000/0000\a\x1b[?6c", "38;2;255;255;85;48;2;0;0;170mPROBE",
       true},
      {"st-256color", "", "38;5;227;48;5;19mPROBE", false},
      // alacritty 0.11.0 (Debian 12) lists blink but shows none; its DA1 is st's, its TERM
      // is its own, and it draws 24-bit colour exactly.
      {"alacritty", "\x1b]4;1;rgb:cccc/6666/6666\x1b\\\x1b[?6c",
       "38;2;255;255;85;48;2;0;0;170mPROBE", false},
      {"alacritty", "", "38;5;227;48;5;19mPROBE", false},
      // A terminal that only tells its palette: the palette is set to the VGA colours.
      {"xterm-256color", osc4_st + "\x1b[?62;22c", "93;44mPROBE", false},
      // tmux passes blink on to the terminal it runs in.
      {"tmux-256color", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", "38;5;227;48;5;19mPROBE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.answers.empty() ? " without answers" : ""));
    con::term::TermCaps caps;
    std::string error;
    if (!con::term::load_caps(c.term, caps, error) || caps.colour == ColourMode::truecolor)
      GTEST_SKIP() << "no terminfo for " << c.term << " (ncurses-term)";
    std::vector<support::PtyKey> keys = {{"PROBE", "", 0, 1200}, {"PROBE", "q"}};
    if (!c.answers.empty()) keys.insert(keys.begin(), {"\x1b[c", c.answers});
    const support::PtyRun run = support::run_on_pty(
        {kProbe}, {std::string("TERM=") + c.term, "COLORTERM=", "LANG=C.UTF-8"}, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(c.probe), std::string::npos) << "colours";
    EXPECT_EQ(terminal_blinks_b(run.output), c.terminal_blinks);
    // Drawn, hidden and drawn again in 1.2 s where the display blinks it.
    EXPECT_EQ(count(run.output, "\x1b[10;1H") >= 3, !c.terminal_blinks);
    const bool palette = std::string(c.probe) == "93;44mPROBE";
    EXPECT_EQ(run.output.find(";11;rgb:ff/ff/55") != std::string::npos, palette);
    EXPECT_EQ(run.output.find("\x1b]104\x1b\\") != std::string::npos, palette) << "given back";
  }
}

// What the answers make of a terminal, fast link or slow: a slow one that tells its palette
// fades by it even where it draws 24-bit colour, and blink goes to any terminal that lists it.
TEST(TerminalQuery, ASlowLinkTakesThePaletteAndTheTerminalsBlink) {
  using con::term::QueryAnswers;
  auto answered = [](const std::string& bytes) {
    QueryAnswers a;
    a.take(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return a;
  };
  const QueryAnswers xterm = answered(
      "\x1bP>|XTerm(379)\x1b\\\x1b]4;1;rgb:cdcd/0000/"
      "0000\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
  const QueryAnswers silent = answered("\x1b[?62;22c");
  // kitty 0.26.5 (Debian 12), whose description names 24-bit colour: its answers say it too.
  EXPECT_TRUE(answered("\x1bP1$r48:2:1:2:3m\x1b\\\x1bP>|kitty(0.26.5)\x1b\\"
                       "\x1b]4;1;rgb:cccc/0404/0303\x1b\\\x1b[?2026;2$y\x1b[?62;c")
                  .truecolor());
  struct Case {
    ColourMode described;
    const QueryAnswers* answers;
    bool slow;
    ColourMode colour;
    bool blinks;
  };
  const Case cases[] = {
      {ColourMode::ansi8, &xterm, false, ColourMode::truecolor, false},
      {ColourMode::ansi8, &xterm, true, ColourMode::osc_palette, true},
      {ColourMode::truecolor, &xterm, true, ColourMode::osc_palette, true},
      {ColourMode::xterm256, &silent, false, ColourMode::xterm256, false},
      {ColourMode::xterm256, &silent, true, ColourMode::xterm256, true},
      {ColourMode::mono, &xterm, true, ColourMode::mono, true},
      {ColourMode::linux_palette, &silent, false, ColourMode::linux_palette, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.described) * 10 + c.slow);
    const con::term::TerminalChoice choice =
        con::term::choose_for_terminal(c.described, true, "xterm", *c.answers, c.slow);
    EXPECT_EQ(choice.colour, c.colour);
    EXPECT_EQ(choice.blinks, c.blinks);
  }
}

}  // namespace
