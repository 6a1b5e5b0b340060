// Key scripts as text: what each token types, and the messages for scripts that are wrong.
#include <gtest/gtest.h>

#include <string>

#include "console/key_script.h"

namespace {

// The keystrokes of a script as "13 0,72 ...", or its error.
std::string parse(const std::string& text) {
  con::KeyScript script;
  std::string error;
  // An error comes back in the same string as the keys, so a table row that expects keys shows the
  // parser's message when it fails.
  if (!con::parse_key_script(text, script, error)) return "error: " + error;
  std::string out;
  for (const con::ScriptKey& k : script.keys) {
    if (!out.empty()) out += ' ';
    // A key of two codes prints as "0," and its second code, so Up gives "0,72", while the single
    // code of code:0 prints as a bare "0".
    out += k.count == 2 ? "0," + std::to_string(k.codes[1]) : std::to_string(k.codes[0]);
  }
  return out;
}

TEST(KeyScript, TokensTypeTheirKeys) {
  struct {
    const char* text;
    const char* keys;
  } const cases[] = {
      {"Enter esc SPACE Tab Backspace", "13 27 32 9 8"},
      {"Up Down Left Right Home End PgUp PgDn Ins Del",
       "0,72 0,80 0,75 0,77 0,71 0,79 0,73 0,81 0,82 0,83"},
      {"Ctrl-Home ctrl-end Ctrl-a Ctrl-Z", "0,119 0,117 1 26"},
      {"F1 f5 F10", "0,59 0,63 0,68"},
      {"code:0 code:255 \"a\\\"\\\\\u00e9\"", "0 255 97 34 92 130"},
      {"\"#\" # a comment \"b\"\nwait:5 snap:x.txt Esc", "35 27"},
      // A byte-order mark at the start is the editor's, not a token.
      {"\xef\xbb\xbf"
       "Enter",
       "13"},
  };
  // Case does not matter in key names, and Ctrl with a letter gives its place in the alphabet, a =
  // 1 to z = 26. Inside quotes # is a character (35); outside it starts a comment that runs to the
  // end of the line.
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.keys) << c.text;
}

TEST(KeyScript, WaitsAndSnapshotsBelongToTheNextKey) {
  con::KeyScript script;
  std::string error;
  ASSERT_TRUE(con::parse_key_script("Up wait:250 snap:a.txt Down Enter snap:b.txt snap:c.txt",
                                    script, error))
      << error;
  ASSERT_EQ(script.keys.size(), 3u);
  EXPECT_EQ(con::script_gap_ms(script, 0), 100u);
  EXPECT_EQ(con::script_gap_ms(script, 1), 250u);
  EXPECT_EQ(con::script_gap_ms(script, 2), 100u) << "a wait holds for one key only";

  std::string written;
  auto write = [&](const std::string& path) { written += path + " "; };
  // The index is that of the key about to be typed, and its own snapshots are included: a.txt
  // stands before Down, which is key 1.
  con::take_script_snaps(script, 1, write);
  EXPECT_EQ(written, "a.txt ");
  con::take_script_snaps(script, 1, write);
  EXPECT_EQ(written, "a.txt ") << "a snapshot is written once";
  // b.txt and c.txt follow the last key, so they are only reached with an index one past it, here
  // 3.
  con::take_script_snaps(script, script.keys.size(), write);
  EXPECT_EQ(written, "a.txt b.txt c.txt ");
}

TEST(KeyScript, MessagesQuoteTheTokenShortAndHarmless) {
  struct {
    // The text is a std::string because some cases hold a NUL; their explicit lengths keep the
    // bytes after it, which a plain C string would lose.
    std::string text, error;
  } const cases[] = {
      {"Enter\n  Bogus-Key\n", "error: Bogus-Key (line 2): unknown token"},
      {"\x1b]0;pwned\x07", "error: \\x1b]0;pwned\\x07 (line 1): unknown token"},
      {std::string(1000, 'x'), "error: " + std::string(40, 'x') + "... (line 1): unknown token"},
      {"\"abc", "error: \"abc (line 1): unterminated string"},
      {"\"" + std::string(100, 'y'),
       "error: \"" + std::string(39, 'y') + "... (line 1): unterminated string"},
      {"\"\xe2\x82\xac\"",
       "error: \"\\xe2\\x82\\xac (line 1): character with no code page 437 code"},
      {std::string("Ent\0er", 6), "error: Ent\\x00er (line 1): NUL in a token"},
      {std::string("snap:a\0b", 8), "error: snap:a\\x00b (line 1): NUL in a token"},
      {std::string("\"a\0b\"", 5), "error: \"a\\x00 (line 1): NUL in a string"},
      {"code:256 wait:-1", "error: code:256 (line 1): unknown token"},
      {"F0", "error: F0 (line 1): unknown token"},
      {"F11", "error: F11 (line 1): unknown token"},
  };
  // The quoted token is cut after 40 characters, an opening quote included, hence 39 y's. Only the
  // first bad token is reported: code:256 hides wait:-1.
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.error);
}

}  // namespace
