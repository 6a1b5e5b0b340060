// A private X server (Xvfb) for the window tests and benchmarks: started on a free display
// number, which it reports back, and stopped again.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    // The server writes the number and then a line end, and dies if that second write finds
    // the pipe closed: read up to the line end before closing.
    char number[16] = {};
    std::size_t got = 0;
    while (pid > 0 && got < sizeof number - 1) {
      const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (number[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got > 0 && number[got - 1] == '\n') display = ":" + std::to_string(std::atoi(number));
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
