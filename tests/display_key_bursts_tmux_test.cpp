// Keys typed while a program cannot read them (stopped, busy, a laggy link) arrive later as one
// burst: every one of them must still count, none may turn into Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class KeyBursts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::have_tmux()) GTEST_SKIP() << "no tmux";
    dir_ = support::temp_dir("/tmp/tvk-bursts.");
    ASSERT_FALSE(dir_.empty());
    static int counter = 0;
    tmux_.socket = "tvkbursts-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  }
  void TearDown() override {
    if (!tmux_.socket.empty()) tmux_.kill_server();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the program in an 80x25 pane in the scratch directory; its process id is kept.
  void start(const fs::path& program) {
    support::write_file(dir_ / "run.sh", "cd '" + dir_.string() +
                                             "'\nsh -c 'echo $$ >pid; exec \"" + program.string() +
                                             "\"'\necho \"DONE $?\"\nsleep 600\n");
    tmux_.run("new-session -d -x 80 -y 25 'sh " + (dir_ / "run.sh").string() + "'");
  }
  int pid() const {
    for (int i = 0; i < 100; ++i) {
      const int p = std::atoi(support::read_file(dir_ / "pid").c_str());
      if (p > 0) return p;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }
  // Types keys while the program is stopped, so they reach it in one read when it goes on.
  void type_while_stopped(int program, const std::string& send_keys_args) {
    ASSERT_EQ(kill(program, SIGSTOP), 0);
    std::this_thread::sleep_for(100ms);
    tmux_.run("send-keys " + send_keys_args);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(program, SIGCONT), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(kill(program, 0), 0) << "the program ended";
  }
  static std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  fs::path dir_;
  support::Tmux tmux_;
};

TEST_F(KeyBursts, FortyDownsWhileTheViewerIsStopped) {
  const fs::path viewer = fs::path(TVK_BINARY_DIR) / "viewer" / "tvkview";
  if (!fs::exists(viewer)) GTEST_SKIP() << "tvkview not built";
  // The viewer lists the directory it was started from.
  fs::create_symlink(viewer, dir_ / "tvkview");
  for (int i = 0; i < 45; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TVK", i);
    support::write_file(dir_ / name, "THIS IS FILE " + std::to_string(i) + "\r\n");
  }
  start(dir_ / "tvkview");
  ASSERT_TRUE(tmux_.wait_for("F03.TVK")) << tmux_.screen();
  const int program = pid();
  ASSERT_GT(program, 0);

  type_while_stopped(program, repeat("Down ", 40));
  ASSERT_TRUE(tmux_.wait_for("F40.TVK")) << tmux_.screen();
  tmux_.keys("Enter", 200ms);
  EXPECT_TRUE(tmux_.wait_for("THIS IS FILE 40")) << "the highlight is not on the 41st file\n"
                                                 << tmux_.screen();
}

TEST_F(KeyBursts, APasteAndFortyRightsWhileTheApplicationIsStopped) {
  const fs::path app = fs::path(TVK_BINARY_DIR) / "application" / "tvkapp";
  if (!fs::exists(app)) GTEST_SKIP() << "tvkapp not built";
  start(app);
  ASSERT_TRUE(tmux_.wait_for("DISTRO SITE", 20)) << tmux_.screen();
  tmux_.keys("Right Right Right", 150ms);  // the coder
  tmux_.keys("Enter", 150ms);
  ASSERT_TRUE(tmux_.wait_for("abbreviation")) << tmux_.screen();
  auto answer = [&](const char* text) {
    tmux_.keys(std::string("-l '") + text + "'", 50ms);
    tmux_.keys("Enter", 150ms);
  };
  for (const char* a : {"Jd", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})
    answer(a);
  tmux_.keys("n n n", 300ms);
  for (const char* a : {"m", "n", "o"}) answer(a);
  const int program = pid();
  ASSERT_GT(program, 0);
  // The last answer (at most 39 characters): 30 e-acutes pasted.
  type_while_stopped(program, "-l '" + repeat("\u00e9", 30) + "'");
  tmux_.keys("Enter", 150ms);
  ASSERT_TRUE(tmux_.wait_for("CTRL")) << tmux_.screen();  // the essay editor's help line

  // 40 Rights and 20 letters: 140 bytes in one read.
  type_while_stopped(program, repeat("Right ", 40) + " \\; send-keys -l " + repeat("ab", 10));
  tmux_.keys("-l X", 200ms);
  EXPECT_NE(tmux_.screen().find("CTRL"), std::string::npos) << "the essay was abandoned";
  tmux_.keys("C-z", 3000ms);
  tmux_.keys("Space", 500ms);
  ASSERT_TRUE(tmux_.wait_for("DISTRO SITE")) << tmux_.screen();
  tmux_.keys("Escape", 200ms);
  ASSERT_TRUE(tmux_.wait_for("DONE 0", 20)) << tmux_.screen();

  // The essay's first line: typing starts in column 7.
  const std::string file = support::read_file(dir_ / "jd-code.app");
  EXPECT_NE(file.find("Best Accomplishment : " + std::string(30, '\x82') + "\r\n"),
            std::string::npos)
      << file;
  std::string line(76, ' ');
  line.replace(47, 21, repeat("ab", 10) + "X");
  EXPECT_NE(file.find("\r\n" + line + "\r\n"), std::string::npos) << file;
}

}  // namespace
