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
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"

namespace {

using namespace std::chrono_literals;

const std::string kProbe = std::string(TVK_BINARY_DIR) + "/tests/terminal_probe";
constexpr char kRequest[] = "\x1b[5n";
constexpr char kAnswer[] = "\x1b[0n";

class SlowTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kProbe.c_str(), X_OK) != 0) GTEST_SKIP() << "terminal_probe not built";
    pid_ = support::fork_on_pty(master_, 80, 25);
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

// A terminal that takes about 1000 bytes a second and answers each status request once it
// has read it, while the probe fades its screen in from black over 2.5 s: the screen comes
// at once in the colours the fade ends with, no step of the fade is sent, and the end of the
// fade sends nothing more of it.
class SlowFadingTerminal : public SlowTerminal {
 protected:
  void SetUp() override {
    setenv("PROBE_FADE", "1", 1);
    SlowTerminal::SetUp();
    unsetenv("PROBE_FADE");
  }
};

TEST_F(SlowFadingTerminal, AFadeThatSaysWhereItEndsIsShownInThoseColoursAtOnce) {
  std::string out;
  std::size_t scanned = 0;
  std::size_t faded = std::string::npos;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 15s) {
    std::this_thread::sleep_for(10ms);
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) continue;
    char buf[10];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    for (std::size_t at; (at = out.find(kRequest, scanned)) != std::string::npos;) {
      type(kAnswer);
      scanned = at + 1;
    }
    if (faded == std::string::npos) faded = out.find("FADED");
    if (faded != std::string::npos && out.find(kRequest, faded) != std::string::npos) break;
  }
  ASSERT_NE(faded, std::string::npos) << "the fade never ended";
  const std::size_t last_frame = out.rfind(kRequest, faded);
  ASSERT_NE(last_frame, std::string::npos);
  EXPECT_LT(out.find("2;255;255;85"), last_frame) << "the yellow of PROBE before the fade ended";
  EXPECT_EQ(out.find("PROBE", last_frame), std::string::npos) << "shown again after the fade";
  // Every colour sent after the start-up questions is one the fade ends with (the default
  // colours' levels).
  for (std::size_t at = out.find(kRequest); (at = out.find("8;2;", at)) != std::string::npos;) {
    at += 4;
    for (int c = 0; c < 3; ++c) {
      std::size_t used = 0;
      const int level = std::stoi(out.substr(at), &used);
      EXPECT_TRUE(level == 0 || level == 85 || level == 170 || level == 255)
          << level << " in " << out.substr(at - 4, 20);
      at += used + 1;
    }
  }
}

// tvkview's start (a fade out, the list drawn, a fade in) on a terminal that answers each
// status request late, or also once before it was asked, or twice: the list comes in its
// colours without a key being pressed, and Esc ends the program.
TEST(SlowLink, TheListComesHoweverTheAnswersCome) {
  const std::string tvkview = std::string(TVK_BINARY_DIR) + "/viewer/tvkview";
  const std::filesystem::path art = std::filesystem::path(TVK_SOURCE_DIR) / "art" / "NEON.TVK";
  if (access(tvkview.c_str(), X_OK) != 0 || !std::filesystem::exists(art))
    GTEST_SKIP() << "needs tvkview and the art pack";
  support::ScratchDir dir("/tmp/tvk-answers.");
  std::filesystem::copy_file(art, dir.path / "NEON.TVK");
  struct Case {
    const char* name;
    int delay_ms;  // each answer this long after its request
    int copies;    // answers per request
    bool early;    // one answer before anything was asked
  };
  const Case cases[] = {
      {"late", 1200, 1, false}, {"early", 1200, 1, true}, {"twice", 1200, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("COLORTERM", "truecolor", 1);
      const std::string argv0 = (dir.path / "TVKVIEW").string();
      execl(tvkview.c_str(), argv0.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (c.early) (void)!write(master, kAnswer, 4);
    std::string out;
    std::vector<std::chrono::steady_clock::time_point> due;
    const auto start = std::chrono::steady_clock::now();
    std::size_t scanned = 0;
    bool listed = false, quit = false;
    int status = -1;
    while (std::chrono::steady_clock::now() - start < 30s) {
      const auto now = std::chrono::steady_clock::now();
      while (!due.empty() && due.front() <= now) {
        (void)!write(master, kAnswer, 4);
        due.erase(due.begin());
      }
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
      }
      for (std::size_t at; (at = out.find(kRequest, scanned)) != std::string::npos;) {
        for (int i = 0; i < c.copies; ++i)
          due.push_back(now + std::chrono::milliseconds(c.delay_ms));
        scanned = at + 1;
      }
      // The list in its colours: the status bar's words in light grey, after the fade in.
      listed = listed || out.find("38;2;170;170;170mFile Mask") != std::string::npos;
      if (listed && !quit && std::chrono::steady_clock::now() - start > 1s) {
        (void)!write(master, "\x1b", 1);
        quit = true;
      }
      if (waitpid(pid, &status, WNOHANG) == pid) {
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
    }
    if (status < 0) {
      // Its terminal closed (it ended), or the time is up.
      if (std::chrono::steady_clock::now() - start >= 30s) kill(pid, SIGKILL);
      int raw = 0;
      waitpid(pid, &raw, 0);
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    close(master);
    EXPECT_TRUE(listed) << "the list never came: "
                        << out.substr(out.rfind("File Mask") > 80 ? out.rfind("File Mask") - 80 : 0,
                                      100);
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
