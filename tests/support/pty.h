// A program run on a pseudo-terminal of its own, for raw-output tests: the environment and
// size given, keys typed into it, and every byte it wrote kept.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

struct PtyRun {
  std::string output;              // all it wrote
  int status = -1;                 // its exit status, -1 if it had to be killed
  std::vector<double> typed_at_s;  // when each key's marker was seen, in seconds from the start
};

// Runs argv with env (NAME=VALUE entries added to a clean environment) on a columns x rows
// terminal. Each key string is typed once the output so far contains its marker (or at
// once for an empty marker), after its resize and signal. Gives up after timeout_s.
struct PtyKey {
  std::string after;          // text to wait for in the output
  std::string bytes;          // then typed
  int signal = 0;             // sent to the program first, when not 0
  int delay_ms = 0;           // and this long waited before typing
  int columns = 0, rows = 0;  // the terminal's new size, set first, when not 0
};
// Forks with the child on a new pseudo-terminal of columns x rows; master: its other side.
inline pid_t fork_on_pty(int& master, int columns, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  return forkpty(&master, nullptr, nullptr, &ws);
}

inline PtyRun run_on_pty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::vector<PtyKey>& keys, int columns = 80, int rows = 25,
                         double timeout_s = 20) {
  PtyRun result;
  int master = -1;
  const pid_t pid = fork_on_pty(master, columns, rows);
  if (pid < 0) return result;
  if (pid == 0) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    envp.push_back(path.data());
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  const auto start = std::chrono::steady_clock::now();
  std::size_t next_key = 0;
  for (;;) {
    while (next_key < keys.size() &&
           result.output.find(keys[next_key].after) != std::string::npos) {
      const PtyKey& k = keys[next_key];
      result.typed_at_s.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (k.columns > 0 && k.rows > 0) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(k.columns);
        size.ws_row = static_cast<unsigned short>(k.rows);
        ioctl(master, TIOCSWINSZ, &size);
      }
      if (k.signal != 0) kill(pid, k.signal);
      if (k.delay_ms > 0) usleep(static_cast<useconds_t>(k.delay_ms) * 1000);
      (void)!write(master, k.bytes.data(), k.bytes.size());
      ++next_key;
    }
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (spent > timeout_s) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[65536];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the program and its terminal are gone
      result.output.append(buf, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace support
