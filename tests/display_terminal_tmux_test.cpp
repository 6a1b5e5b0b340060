// The terminal display as a user meets it: programs run inside tmux, the screen read back
// with capture-pane, keys typed with send-keys, the terminal checked after every way out.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

using support::read_file;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";
const std::string kTvkapp = std::string(TVK_BINARY_DIR) + "/application/tvkapp";
const std::string kTvkview = std::string(TVK_BINARY_DIR) + "/viewer/tvkview";

bool exists(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

std::string line(const std::string& capture, int n) {
  return support::capture_line(capture, n);
}

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!exists(kProbe)) GTEST_SKIP() << "terminal_probe not built";
    static int counter = 0;
    const std::string id = std::to_string(getpid()) + "-" + std::to_string(++counter);
    tmux_.socket = "tvkterm-" + id;
    dir_ = std::string(TVK_BINARY_DIR) + "/tests/tmux-" + id;
    mkdir(dir_.c_str(), 0755);
  }
  void TearDown() override {
    if (!tmux_.socket.empty()) tmux_.kill_server();
    if (!dir_.empty()) support::run("rm -rf '" + dir_ + "'");
  }

  std::string tmux(const std::string& args) { return tmux_.run(args); }

  // Runs the program in an 80x25 pane under a shell that reports how it ended and whether
  // the terminal's modes are as before.
  void start(const std::string& program, const std::string& env = "COLORTERM=truecolor",
             const std::string& size = "-x 80 -y 25", const std::string& args = "") {
    std::ofstream script(dir_ + "/run.sh");
    script << "cd '" << dir_ << "'\n"
           << "ulimit -c 0\n"
           << "a=$(stty -g)\n"
           << "env " << env << " PROBE_PID_FILE=pid PROBE_FILE=PROBE.OUT '" << program << "' "
           << args << "\n"
           << "s=$?\n"
           << "b=$(stty -g)\n"
           << "if [ \"$a\" = \"$b\" ]; then t=TTY-OK; else t=TTY-BAD; fi\n"
           << "printf 'DONE %s %s\\n' \"$s\" \"$t\"\n"
           << "sleep 600\n";
    script.close();
    tmux("new-session -d " + size + " 'sh " + dir_ + "/run.sh'");
  }

  std::string screen(bool escapes = false) { return tmux_.screen(escapes); }
  std::string pane(const char* format) {
    std::string s = tmux(std::string("display -p '") + format + "'");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  bool wait_for(const std::string& text, double seconds = 10) {
    return tmux_.wait_for(text, seconds);
  }
  void keys(const std::string& names) { tmux_.keys(names, std::chrono::milliseconds(150)); }

  int probe_pid() {
    for (int i = 0; i < 100; ++i) {
      const int pid = std::atoi(read_file(dir_ + "/pid").c_str());
      if (pid > 0) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  // The terminal is back as the shell had it.
  void expect_restored() {
    EXPECT_EQ(pane("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(pane("#{cursor_flag}"), "1") << "cursor left hidden";
    EXPECT_EQ(pane("#{wrap_flag}"), "1") << "autowrap left off";
    EXPECT_NE(screen().find("TTY-OK"), std::string::npos) << "terminal modes not restored";
  }

  support::Tmux tmux_;
  std::string dir_;
};

TEST_F(TerminalInTmux, ShowsGlyphsAndColoursAndNoCommandsFromCells) {
  start(kProbe);
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  const std::string text = screen();
  EXPECT_EQ(line(text, 1), "\u2588\u263a\u2591");
  // ESC ] 0 ; X BEL, C1 bytes and ESC [ 2 J shown as their glyphs, not obeyed.
  EXPECT_EQ(line(text, 2), "\u2190]0;X\u2022\u00a22J\u00c9\u00a5\u2302\u2190[2J");
  EXPECT_NE(pane("#{pane_title}"), "X");
  const std::string colours = line(screen(true), 0);
  EXPECT_NE(colours.find("38;2;255;255;85"), std::string::npos) << colours;
  EXPECT_NE(colours.find("48;2;0;0;170"), std::string::npos) << colours;
}

TEST_F(TerminalInTmux, WithoutColortermUses256Colours) {
  start(kProbe, "COLORTERM=");
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  const std::string colours = line(screen(true), 0);
  EXPECT_NE(colours.find("38;5;227"), std::string::npos) << colours;
  EXPECT_NE(colours.find("48;5;19"), std::string::npos) << colours;
}

TEST_F(TerminalInTmux, KeysArriveAsDosCodes) {
  start(kProbe);
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  struct Key {
    const char* name;
    const char* codes;
  };
  const Key table[] = {
      {"F1", "0,59"},      {"F5", "0,63"},       {"F10", "0,68"},   {"Up", "0,72"},
      {"Down", "0,80"},    {"Left", "0,75"},     {"Right", "0,77"}, {"Escape", "27"},
      {"C-Home", "0,119"}, {"C-End", "0,117"},   {"Home", "0,71"},  {"End", "0,79"},
      {"PageUp", "0,73"},  {"PageDown", "0,81"}, {"IC", "0,82"},    {"DC", "0,83"},
      {"BSpace", "8"},     {"Enter", "13"},      {"Tab", "9"},      {"C-c", "3"},
      {"C-z", "26"},       {"M-1", "0,59"},      {"M-0", "0,68"},   {"\u00e9", "130"}};
  std::string expected;
  for (const Key& k : table) {
    keys(std::string("'") + k.name + "'");
    expected += std::string(k.codes) + " ";
  }
  ASSERT_TRUE(wait_for("0,68 130")) << screen();
  const std::string text = screen();  // capture-pane drops the spaces that end a row
  EXPECT_EQ(line(text, 3) + " " + line(text, 4) + " ", expected);
}

// A lone Esc waits as long as ESCDELAY says (the default of 40 ms is seen above: an Esc
// arrives within the 150 ms each key is given).
TEST_F(TerminalInTmux, EscWaitsAsLongAsEscdelaySays) {
  start(kProbe, "COLORTERM=truecolor ESCDELAY=1500");
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  tmux("send-keys Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(line(screen(), 3), "") << "Esc came before its time";
  EXPECT_TRUE(wait_for("27", 5)) << screen();
  keys("q");
}

TEST_F(TerminalInTmux, NormalEndLeavesTheLastScreenAboveThePrompt) {
  start(kProbe);
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  keys("k x q");  // x found by kbhit alone, then read
  ASSERT_TRUE(wait_for("DONE")) << screen();
  expect_restored();
  const std::string text = screen();
  EXPECT_EQ(line(text, 0), "PROBE");
  EXPECT_EQ(line(text, 3), "k120");
  EXPECT_EQ(line(text, 5), "GOODBYE");
  EXPECT_EQ(line(text, 6), "DONE 0 TTY-OK") << "the prompt continues at the cursor's row";
  EXPECT_NE(line(screen(true), 5).find("38;2;255;85;85"), std::string::npos);
}

TEST_F(TerminalInTmux, SignalsRestoreTheTerminal) {
  // A crash signal sent from outside ends the program in order like the others.
  struct Case {
    int sig;
    const char* status;
  };
  const Case cases[] = {{SIGTERM, "143"}, {SIGHUP, "129"}, {SIGQUIT, "131"}, {SIGSEGV, "139"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    tmux_.kill_server();
    std::remove((dir_ + "/pid").c_str());
    std::remove((dir_ + "/PROBE.OUT").c_str());
    start(kProbe);
    ASSERT_TRUE(wait_for("PROBE")) << screen();
    keys("a");
    ASSERT_TRUE(wait_for("97")) << screen();
    const int pid = probe_pid();
    ASSERT_GT(pid, 0);
    kill(pid, c.sig);
    ASSERT_TRUE(wait_for("DONE")) << screen();
    EXPECT_NE(screen().find(std::string("DONE ") + c.status), std::string::npos) << screen();
    expect_restored();
    EXPECT_EQ(read_file(dir_ + "/PROBE.OUT"), "97 ");
  }
}

// A fault of the program itself: the terminal is given back and what the program wrote is
// flushed, since the fault did not come while the file was being written.
TEST_F(TerminalInTmux, ACrashGivesTheTerminalBackAndKeepsTheFile) {
  start(kProbe);
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  keys("a");
  ASSERT_TRUE(wait_for("97")) << screen();
  keys("!");
  ASSERT_TRUE(wait_for("DONE", 60)) << screen();  // a sanitizer's report takes its time
  EXPECT_EQ(screen().find("DONE 0 "), std::string::npos) << screen();
  expect_restored();
  EXPECT_EQ(read_file(dir_ + "/PROBE.OUT"), "97 ");
}

TEST_F(TerminalInTmux, SmallTerminalGetsANoticeUntilItGrows) {
  start(kProbe, "COLORTERM=truecolor", "-x 60 -y 20");
  ASSERT_TRUE(wait_for("needs a terminal of at least 80 columns and 13 rows")) << screen();
  EXPECT_EQ(screen().find("PROBE"), std::string::npos);
  tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  EXPECT_EQ(screen().find("needs a terminal"), std::string::npos);
  EXPECT_EQ(line(screen(), 1), "\u2588\u263a\u2591");
}

// A stop asked for from outside once left the program running on a restored terminal: a
// tmux pane's process group is orphaned, and the kernel drops the stop there.
TEST_F(TerminalInTmux, StopsFromOutsideGiveTheScreenBack) {
  start(kProbe);
  ASSERT_TRUE(wait_for("PROBE")) << screen();
  const int pid = probe_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTSTP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pane("#{alternate_on}"), "1");
  keys("F5");
  ASSERT_TRUE(wait_for("0,63")) << "keys still come in raw";
  kill(pid, SIGSTOP);
  kill(pid, SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  keys("C-c q");
  ASSERT_TRUE(wait_for("DONE")) << screen();
  EXPECT_EQ(line(screen(), 3), "0,63 3");
  expect_restored();
}

TEST_F(TerminalInTmux, TvkappMenuAndGoodbye) {
  if (!exists(kTvkapp)) GTEST_SKIP() << "tvkapp not built";
  start(kTvkapp);
  ASSERT_TRUE(wait_for("A P P L i C A T i O N", 20)) << screen();
  EXPECT_NE(screen(true).find("\x1b[38;2;"), std::string::npos);
  keys("Escape");
  ASSERT_TRUE(wait_for("DONE", 20)) << screen();
  expect_restored();
  const std::string text = screen();
  const std::size_t thanks = text.find("thank you for applying!");
  ASSERT_NE(thanks, std::string::npos) << text;
  EXPECT_LT(thanks, text.find("DONE 0 TTY-OK"));
}

// Ctrl-C ends the viewer as a terminal's interrupt ends any program, on the list and inside a
// file alike: status 130 and the terminal as it was.
TEST_F(TerminalInTmux, CtrlCEndsTheViewerWith130) {
  if (!exists(kTvkview)) GTEST_SKIP() << "tvkview not built";
  support::write_file(dir_ + "/INFO.TVK", read_file(std::string(TVK_SOURCE_DIR) + "/art/INFO.TVK"));
  for (const char* where : {"", "Enter"}) {
    SCOPED_TRACE(*where ? "in a file" : "on the list");
    tmux_.kill_server();
    start(kTvkview, "COLORTERM=truecolor", "-x 80 -y 25", "'" + dir_ + "'");
    ASSERT_TRUE(wait_for("F5 File Mask", 20)) << screen();
    if (*where) {
      keys(where);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      ASSERT_EQ(screen().find("F5 File Mask"), std::string::npos) << screen();
    }
    keys("C-c");
    ASSERT_TRUE(wait_for("DONE", 20)) << screen();
    EXPECT_NE(screen().find("DONE 130 TTY-OK"), std::string::npos) << screen();
    expect_restored();
  }
}

}  // namespace
