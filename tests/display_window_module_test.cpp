// The window display lives in a module of its own: the terminal and headless displays never
// map SDL2 or a library under it, and --display=window without the module says so and ends
// with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

const std::string kViewer = std::string(TVK_BINARY_DIR) + "/art/tvkview";

// The shared objects a running process has mapped that belong to SDL2.
std::string sdl_mappings(pid_t pid) {
  const std::string maps = support::read_file("/proc/" + std::to_string(pid) + "/maps");
  std::string found;
  std::size_t at = 0;
  while ((at = maps.find("libSDL2", at)) != std::string::npos) {
    const std::size_t end = maps.find('\n', at);
    found += maps.substr(at, end - at) + "\n";
    at = end;
  }
  return found;
}

TEST(WindowModule, TerminalRunMapsNoSdl) {
  if (!support::have_tmux()) GTEST_SKIP() << "needs tmux";
  support::Tmux tmux{"tvkmodule-" + std::to_string(getpid())};
  tmux.run("new-session -d -x 80 -y 25 'TERM=xterm-256color " + kViewer + "'");
  const bool listed = tmux.wait_for("F1", 20);
  const std::string pid = std::to_string(std::atoi(tmux.run("display -p '#{pane_pid}'").c_str()));
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + pid + "/exe", ec);
  const std::string mapped = sdl_mappings(std::atoi(pid.c_str()));
  tmux.kill_server();
  ASSERT_TRUE(listed) << "tvkview did not show its list";
  EXPECT_EQ(exe, std::filesystem::canonical(kViewer));
  EXPECT_EQ(mapped, "");
}

// The key script is a FIFO, so the program waits in its start-up, everything it links
// mapped, until the script is written.
TEST(WindowModule, HeadlessRunMapsNoSdl) {
  const std::filesystem::path dir = support::temp_dir("/tmp/tvk-module-test-");
  const std::string fifo = (dir / "keys").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    const std::string keys = "--keys=" + fifo;
    execl(kViewer.c_str(), kViewer.c_str(), "--display=none", keys.c_str(), nullptr);
    _exit(127);
  }
  // Once the program has the FIFO open for reading, a writer's open returns.
  const int fd = open(fifo.c_str(), O_WRONLY);
  const std::string mapped = sdl_mappings(pid);
  const std::string script = "Esc Esc\n";
  if (fd >= 0) {
    EXPECT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove_all(dir);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(mapped, "");
  EXPECT_TRUE(WIFEXITED(status));
}

TEST(WindowModule, WindowWithoutItsModuleSaysSoAndEndsWith2) {
  const std::string command =
      "TVK_WINDOW_MODULE=/nonexistent/tvk-window.so " + kViewer + " --display=window 2>&1";
  std::string out;
  int status = -1;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    status = pclose(p);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_EQ(out,
            "tvkview: --display=window: the window display is not installed (no tvk-window.so "
            "at /nonexistent/tvk-window.so)\n");
}

}  // namespace
