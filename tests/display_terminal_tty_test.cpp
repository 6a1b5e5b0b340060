// terminal_tty from outside: a program run as a job of its own on a pty (its parent keeps
// the terminal in the same session, as a shell does), stopped and continued by signals.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/pty.h"

namespace {

using namespace std::chrono_literals;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";

// The job's process state letter (T: stopped), from /proc.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

class TtyJob : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    parent_ = support::fork_on_pty(master_, 80, 25);
    ASSERT_GE(parent_, 0);
    if (parent_ == 0) {
      // The job's parent: it puts the job in the foreground and waits for it to end.
      close(pipe_fds[0]);
      signal(SIGTTOU, SIG_IGN);
      const pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        setenv("TERM", "xterm-256color", 1);
        execl(kProbe.c_str(), kProbe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      setpgid(job, job);
      tcsetpgrp(STDIN_FILENO, job);
      (void)!write(pipe_fds[1], &job, sizeof job);
      int status = 0;
      while (waitpid(job, &status, 0) < 0) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(pipe_fds[1]);
    ASSERT_EQ(read(pipe_fds[0], &job_, sizeof job_), static_cast<ssize_t>(sizeof job_));
    close(pipe_fds[0]);
  }
  void TearDown() override {
    if (job_ > 0) kill(-job_, SIGKILL);
    if (parent_ > 0) waitpid(parent_, nullptr, 0);
    if (master_ >= 0) close(master_);
  }

  // Reads what the program writes until the output holds the text, for at most 10 s.
  bool wait_for(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      output_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  int master_ = -1;
  pid_t parent_ = -1, job_ = -1;
  std::string output_;
};

// Stops and continues from outside while the program is still giving the terminal back (its
// output held, as a slow terminal holds it): whatever their number and order, the program
// ends as the last one says, and running again it reads keys in its modes.
TEST_F(TtyJob, StopsAndContinuesEndAsTheLastOneSays) {
  ASSERT_TRUE(wait_for("PROBE"));
  const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct Case {
    const char* name;
    std::vector<int> signals;
    bool stopped;
  } const cases[] = {
      {"stop, continue", {SIGTSTP, SIGCONT}, false},
      {"stop, stop, continue", {SIGTSTP, SIGTSTP, SIGCONT}, false},
      {"stop, continue, stop", {SIGTSTP, SIGCONT, SIGTSTP}, true},
      {"stop, continue, stop, continue", {SIGTSTP, SIGCONT, SIGTSTP, SIGCONT}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tcflow(slave, TCOOFF);
    for (int sig : c.signals) {
      kill(-job_, sig);
      std::this_thread::sleep_for(50ms);
    }
    tcflow(slave, TCOON);
    wait_for("\x1b[?1049h");  // the alternate screen again, if it comes back
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(state_of(job_) == 'T', c.stopped);
    if (state_of(job_) == 'T') kill(-job_, SIGCONT);
    std::this_thread::sleep_for(200ms);
    ASSERT_NE(state_of(job_), 'T');
    output_.clear();
    ASSERT_EQ(write(master_, "a", 1), 1);
    EXPECT_TRUE(wait_for("97")) << "keys come in raw again";
  }
  close(slave);
  ASSERT_EQ(write(master_, "q", 1), 1);
  int status = -1;
  ASSERT_EQ(waitpid(parent_, &status, 0), parent_);
  parent_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
