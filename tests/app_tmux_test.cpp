// One whole application typed into tvkapp in a real terminal (tmux), as a user would, and the
// application file checked byte for byte afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The coder's application as its label tables and the essay layout give it.
std::string expected_coder_file() {
  // The two ruled lines around the title are identical, so one string serves both; each is 26
  // spaces, 28 line characters and its own CR LF.
  const std::string rule = std::string(26, ' ') + std::string(28, '\xC4') + "\r\n";
  std::string f = rule + std::string(25, ' ') + "\xFA\xFE  Tavolk Application 2.2  \xFE\xFA\r\n" +
                  rule + "\r\n\r\n";
  const char* general[] = {"Real Name",        "Handle",           "DoB",           "Data Phone #",
                           "Voice Phone #",    "Address [1/3]",    "Address [2/3]", "Address [3/3]",
                           "Internet Address", "Type Of Computer", "Modem",         "Video Card"};
  const char* answers[] = {"Jo Doe", "Zed",  "1975", "555-0101", "555-0102", "1 Road",
                           "Town",   "Land", "none", "486-33",   "14.4k",    "VGA"};
  for (int i = 0; i < 12; ++i) {
    std::string label = general[i];
    // Resizing pads short labels and cuts long ones to 20 characters, so "DoB" gains 17 spaces and
    // the colons line up.
    label.resize(20, ' ');
    // The line break goes in front of every label but the first, which leaves the last line open;
    // the strings appended below therefore start with CR LF.
    f += (i ? "\r\n" : "") + label + ": " + answers[i];
  }
  f += "\r\nSysOp               : N\r\nProgramming Experien: N\r\nPart Of Another Grou: N";
  f += "\r\nHow Long Programming: 2 years\r\nProgramming Classes : no";
  f += "\r\nEffects Can Code    : fire\r\nBest Accomplishment : a fader";
  f += "\r\n\r\n" + std::string(34, ' ') + "\xFE Essay \xFE\r\n" + std::string(33, ' ') +
       std::string(12, '\xC4') + "\r\n";
  // The essay takes 11 rows of 76 characters however little was typed. Each replacement is as long
  // as the span it covers (11 and 6), so the row width stays 76.
  for (int k = 0; k < 11; ++k) {
    std::string line(76, ' ');
    if (k == 1) line.replace(7, 11, "Let me in, ");
    if (k == 2) line.replace(7, 6, "please");
    f += line + "\r\n";
  }
  return f;
}

TEST(AppInTmux, AWholeApplicationTypedAtTheKeyboard) {
  const fs::path binary = fs::path(TVK_BINARY_DIR) / "application" / "tvkapp";
  if (!support::have_tmux()) GTEST_SKIP() << "no tmux";
  if (!fs::exists(binary)) GTEST_SKIP() << "tvkapp not built";
  const fs::path dir = support::temp_dir("/tmp/tvkapp-tmux.");
  ASSERT_FALSE(dir.empty());
  const support::Tmux tmux{"tvkapp-" + std::to_string(getpid())};
  // The script changes into the temporary directory because the application file is looked for
  // there. The echo puts the exit status on the screen, and the sleep keeps the terminal open long
  // enough to read it.
  support::write_file(dir / "run.sh", "cd '" + dir.string() + "'\n'" + binary.string() +
                                          "'\necho \"DONE $?\"\nsleep 600\n");
  tmux.run("new-session -d -x 80 -y 25 'sh " + (dir / "run.sh").string() + "'");
  // With -l tmux sends the text literally instead of looking up key names, so Enter needs a call
  // of its own. The text sits in single quotes and must not contain one.
  auto type = [&](const std::string& text) {
    tmux.keys("-l '" + text + "'", 100ms);
    tmux.keys("Enter", 150ms);
  };

  ASSERT_TRUE(tmux.wait_for("DISTRO SITE")) << tmux.screen();
  tmux.keys("Right Right Right", 150ms);
  tmux.keys("Enter", 150ms);
  ASSERT_TRUE(tmux.wait_for("abbreviation")) << tmux.screen();
  type("Jd");
  for (const char* a : {"Jo Doe", "Zed", "1975", "555-0101", "555-0102", "1 Road", "Town", "Land",
                        "none", "486-33", "14.4k", "VGA"})
    type(a);
  // These three answers are single key presses without Enter, and appear as the three N lines in
  // the expected file.
  for (int i = 0; i < 3; ++i) tmux.keys("n", 150ms);
  for (const char* a : {"2 years", "no", "fire", "a fader"}) type(a);
  ASSERT_TRUE(tmux.wait_for("CTRL")) << tmux.screen();  // the essay editor's help line
  // The quotes keep the trailing space, which the expected row includes. Enter then puts "please"
  // on the next row.
  tmux.keys("-l 'Let me in, '", 150ms);
  tmux.keys("Enter", 150ms);
  tmux.keys("-l please", 150ms);
  tmux.keys("C-z", 3000ms);
  tmux.keys("Space", 500ms);
  ASSERT_TRUE(tmux.wait_for("DISTRO SITE")) << tmux.screen();
  tmux.keys("Escape", 200ms);
  // Waiting for the exit status also means the program has ended before its file is read.
  ASSERT_TRUE(tmux.wait_for("DONE 0", 20)) << tmux.screen();

  EXPECT_EQ(support::read_file(dir / "jd-code.app"), expected_coder_file());
  tmux.kill_server();
  fs::remove_all(dir);
}

}  // namespace
