// The way frames reach the terminal, seen from the terminal's side of a pty: the test plays
// a terminal that takes its time to answer for a frame, and the program must not write
// another until it has, then send everything drawn meanwhile as one frame.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace {

using namespace std::chrono_literals;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";
constexpr char kRequest[] = "\x1b[5n";
constexpr char kAnswer[] = "\x1b[0n";

class SlowTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("COLORTERM", "truecolor", 1);
      execl(kProbe.c_str(), kProbe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // What the program writes within that time.
  std::string read_for(std::chrono::milliseconds time) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return got;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return got;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

  // What the program writes up to and with its next status request (empty: none came).
  std::string until_request() {
    std::string got;
    for (int i = 0; i < 50 && got.find(kRequest) == std::string::npos; ++i) got += read_for(100ms);
    return got.find(kRequest) == std::string::npos ? "" : got;
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  pid_t pid_ = -1;
};

TEST_F(SlowTerminal, NothingMoreIsWrittenUntilTheTerminalHasTakenTheLastFrame) {
  ASSERT_NE(until_request(), "") << "the status request at start";
  type(kAnswer);
  // Frames until the probe's screen is out; the last is left unanswered.
  std::string frame;
  for (int i = 0; i < 5; ++i) {
    frame = until_request();
    ASSERT_NE(frame, "");
    if (frame.find("PROBE") != std::string::npos) break;
    type(kAnswer);
  }
  ASSERT_NE(frame.find("PROBE"), std::string::npos);

  // Keys are read and drawn meanwhile, but nothing goes out.
  type("a");
  EXPECT_EQ(read_for(300ms), "");
  type("b");
  EXPECT_EQ(read_for(300ms), "");

  // Answered: both keys' codes in one frame.
  type(kAnswer);
  const std::string next = until_request();
  EXPECT_NE(next.find("97"), std::string::npos) << next;
  EXPECT_NE(next.find("98"), std::string::npos) << next;
  EXPECT_EQ(read_for(300ms), "") << "one frame, then the wait for its answer";
  type(kAnswer);
  type("q");
  const std::string last = read_for(1000ms);
  EXPECT_NE(last.find("GOODBYE"), std::string::npos);
}

}  // namespace
