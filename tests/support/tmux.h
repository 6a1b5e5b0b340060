// Programs run in a tmux server of their own, for the tests and the benchmarks: commands to
// the server, the pane read back, keys typed, and the server ended with its socket removed.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/files.h"

namespace support {

// Line n (from 0) of a captured pane, or "" past its end.
inline std::string capture_line(const std::string& capture, int n) {
  std::istringstream in(capture);
  std::string l;
  for (int i = 0; i <= n; ++i)
    if (!std::getline(in, l)) return "";
  return l;
}

inline bool have_tmux() {
  return !run("command -v tmux").empty();
}

// Where tmux -L puts the socket of a server of that name.
inline std::string tmux_socket_path(const std::string& name) {
  const char* dir = std::getenv("TMUX_TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" + name;
}

// A tmux server found by its socket name, started by the first new-session sent to it.
struct Tmux {
  std::string socket;

  // A tmux command line ("new-session -d ...") to this server, and what it printed.
  std::string run(const std::string& args) const {
    return support::run("tmux -L " + socket + " -f /dev/null " + args);
  }

  // The pane's text; with escapes, also the sequences of its colours.
  std::string screen(bool escapes = false) const {
    return run(std::string("capture-pane -p") + (escapes ? " -e" : ""));
  }

  // Whether the text shows in the pane within that many seconds.
  bool wait_for(const std::string& text, double seconds = 10) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Types keys by their tmux names, then waits past the program's Esc timeout so that each
  // key arrives on its own.
  void keys(const std::string& names, std::chrono::milliseconds settle) const {
    run("send-keys " + names);
    std::this_thread::sleep_for(settle);
  }

  // Ends the server and everything in it, and removes the socket tmux leaves behind.
  void kill_server() const {
    run("kill-server 2>/dev/null");
    std::remove(tmux_socket_path(socket).c_str());
  }
};

}  // namespace support
