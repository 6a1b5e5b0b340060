// A private X server (Xvfb) for the window tests and benchmarks: started on a free display
// number, which it reports back, and stopped again.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace support {

struct Xvfb {
  pid_t pid = -1;
  std::string display;  // ":N", or empty when the server did not start

  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t got = pid > 0 ? read(fds[0], number, sizeof number - 1) : 0;
    close(fds[0]);
    if (got > 0) display = ":" + std::to_string(std::atoi(number));
  }
  ~Xvfb() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
};

}  // namespace support
