// --charset=auto: the answer to the probe picked out of what the terminal sends, and tvkapp
// on a pseudo-terminal answered as a UTF-8 terminal, as a byte-a-cell one and not at all,
// asked by default where the session names no locale; board terminals that terminfo does
// not know.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/charset.h"
#include "console/display/terminal_charset_probe.h"
#include "tests/support/pty.h"

namespace {

using con::term::ProbeAnswer;

const std::string kTvkapp = std::string(TVK_BINARY_DIR) + "/application/tvkapp";

TEST(CharsetProbe, TheAnswerIsTakenOutOfTheKeys) {
  const struct {
    const char* in;
    ProbeAnswer answer;
    const char* left;
  } cases[] = {
      {"\x1b[12;2R", ProbeAnswer::utf8, ""},
      {"ab\x1b[12;3Rcd", ProbeAnswer::byte_a_cell, "abcd"},
      {"\x1b[1;7R", ProbeAnswer::other, ""},
      {"\x1b[1;2", ProbeAnswer::none, "\x1b[1;2"},              // not all there yet
      {"\x1b[A\x1b[;2R", ProbeAnswer::none, "\x1b[A\x1b[;2R"},  // an arrow; no row
      {"\x1b[2R", ProbeAnswer::none, "\x1b[2R"},                // one number is no position
      {"x\x1b[99999999999;2Ry", ProbeAnswer::utf8, "xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::uint8_t buf[64];
    std::size_t len = std::strlen(c.in);
    std::memcpy(buf, c.in, len);
    EXPECT_EQ(con::term::take_probe_answer(buf, len), c.answer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), c.left);
  }
}

TEST(CharsetProbe, BoardTerminals) {
  EXPECT_TRUE(con::term::is_board_terminal("syncterm", true));
  EXPECT_TRUE(con::term::is_board_terminal("ansi-bbs", true));
  EXPECT_TRUE(con::term::is_board_terminal("ansi", false));
  EXPECT_FALSE(con::term::is_board_terminal("ansi", true));
  EXPECT_FALSE(con::term::is_board_terminal("xterm", false));
  EXPECT_FALSE(con::term::is_board_terminal(nullptr, false));
}

// What tvkapp drew its menu in: "utf-8" (box glyphs in UTF-8), "cp437" (their bytes) or
// "ascii" (neither).
std::string drawn_in(const std::string& output) {
  const std::size_t menu = output.find("DISTRO");
  const std::string shown = output.substr(0, menu);
  if (shown.find("\xe2\x96") != std::string::npos || shown.find("\xe2\x95") != std::string::npos)
    return "utf-8";
  for (const char* c : {"\xdb", "\xdc", "\xc4", "\xdf"}) {
    if (shown.find(c) != std::string::npos) return "cp437";
  }
  return "ascii";
}

TEST(CharsetProbe, TvkappAskedOnAPseudoTerminal) {
  if (access(kTvkapp.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";
  const struct {
    const char* what;
    const char* term;
    const char* locale;  // an environment entry; nullptr: no locale at all
    const char* option;  // nullptr: no --charset
    const char* answer;  // nullptr: the terminal does not answer
    const char* drawn;
    bool asked;
  } cases[] = {
      {"answered: moved one", "xterm", "LANG=C", "--charset=auto", "\x1b[3;2R", "utf-8", true},
      {"answered: moved two", "xterm", "LANG=C.UTF-8", "--charset=auto", "\x1b[3;3R", "cp437",
       true},
      {"no answer: the locale's", "xterm", "LANG=C.UTF-8", "--charset=auto", nullptr, "utf-8",
       true},
      {"no answer: the C locale's", "xterm", "LANG=C", "--charset=auto", nullptr, "ascii", true},
      // Without --charset a session that names no locale is asked; one that names one is not.
      {"no locale, answered as UTF-8", "xterm", nullptr, nullptr, "\x1b[3;2R", "utf-8", true},
      {"no locale, no answer", "xterm", nullptr, nullptr, nullptr, "ascii", true},
      {"LC_CTYPE=POSIX, answered", "xterm", "LC_CTYPE=POSIX", nullptr, "\x1b[3;3R", "cp437", true},
      {"a UTF-8 locale is believed", "xterm", "LANG=C.UTF-8", nullptr, nullptr, "utf-8", false},
      {"--charset wins over asking", "xterm", nullptr, "--charset=cp437", nullptr, "cp437", false},
      {"syncterm: code page 437", "syncterm", "LANG=C.UTF-8", "--charset=locale", nullptr, "cp437",
       false},
      {"ansi-bbs asked nothing", "ansi-bbs", "LANG=C.UTF-8", "--charset=auto", nullptr, "cp437",
       false},
      {"syncterm without a locale", "syncterm", nullptr, nullptr, nullptr, "cp437", false},
      {"syncterm told otherwise", "syncterm", "LANG=C.UTF-8", "--charset=utf-8", nullptr, "utf-8",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<support::PtyKey> keys;
    if (c.answer != nullptr) keys.push_back({"\x1b[6n", c.answer});
    keys.push_back({"DISTRO", "\x1b"});
    std::vector<std::string> argv{kTvkapp}, env{std::string("TERM=") + c.term};
    if (c.option != nullptr) argv.push_back(c.option);
    if (c.locale != nullptr) env.push_back(c.locale);
    const support::PtyRun run = support::run_on_pty(argv, env, keys, 80, 25, 20);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(drawn_in(run.output), c.drawn);
    EXPECT_EQ(run.output.find("\x1b[6n") != std::string::npos, c.asked);
    if (std::string(c.term) != "xterm") {
      EXPECT_EQ(run.output.find("\x1b[c"), std::string::npos) << "board terminals get no DA1";
    }
  }
}

TEST(CharsetProbe, TheLocaleThatCountsNamesNone) {
  const struct {
    const char *lc_all, *lc_ctype, *lang;
    bool unnamed;
  } cases[] = {
      {nullptr, nullptr, nullptr, true},   {"", "", "", true},
      {nullptr, nullptr, "C", true},       {nullptr, "POSIX", "en_US.UTF-8", true},
      {"C", nullptr, "en_US.UTF-8", true}, {nullptr, nullptr, "C.UTF-8", false},
      {"", "de_DE.UTF-8", "C", false},     {"en_GB.UTF-8", nullptr, "C", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
                 << (c.lang ? c.lang : "-"));
    EXPECT_EQ(con::locale_unnamed(c.lc_all, c.lc_ctype, c.lang), c.unnamed);
  }
}

}  // namespace
