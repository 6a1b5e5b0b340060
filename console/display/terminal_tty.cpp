#include "console/display/terminal_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/ways_out.h"

namespace con::term {

namespace {

// The signals that end the program are the platform's (ways_out); these are the terminal's.
constexpr int kAllSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

int g_in = -1, g_out = -1;
// What enters the program's modes and what leaves them, copied where a signal handler can
// reach them.
char g_enter[512], g_leave[512];
std::size_t g_enter_len = 0;
volatile std::size_t g_leave_len = 0;
bool g_opened_tty = false;          // g_in == g_out came from opening /dev/tty
int g_out_flags = -1;               // the file status flags of g_out as the shell had them
volatile sig_atomic_t g_mouse = 0;  // mouse reports are turned on
termios g_saved;
termios g_raw;
volatile sig_atomic_t g_active = 0;  // the terminal is in our modes
volatile sig_atomic_t g_redraw = 0;
int g_wake[2] = {-1, -1};
struct sigaction g_previous[sizeof kAllSignals / sizeof kAllSignals[0]];
bool g_handlers = false;

void write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
    } else {
      return;  // the terminal is gone
    }
  }
}

void wake() {
  const char b = 1;
  const int saved = errno;
  if (g_wake[1] >= 0) (void)!::write(g_wake[1], &b, 1);
  errno = saved;
}

void enter_modes() {
  ::tcsetattr(g_in, TCSADRAIN, &g_raw);
  // Frames are written without waiting (a slow link takes them as it can).
  if (g_out_flags >= 0) ::fcntl(g_out, F_SETFL, g_out_flags | O_NONBLOCK);
  write_all(g_out, g_enter, g_enter_len);
  g_active = 1;
}

void on_winch(int) {
  g_redraw = 1;
  wake();
}

volatile sig_atomic_t g_continues = 0;  // continues handled

void on_stop(int sig);

// The stop handler's action: while it gives the terminal back, further stops and continues
// wait, so the modes are never left and entered at once.
struct sigaction stop_action() {
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGCONT);
  sa.sa_flags = SA_RESTART;
  return sa;
}

// Stops the process the way the signal would have, and only if no continue came after it. The
// stop is made pending while the signal is blocked and then let through: a continue that
// came during the restore is counted first and cancels it, one that comes while it is pending
// makes the kernel discard it, and one after it ends it. So the last signal always wins.
void on_stop(int sig) {
  const int saved = errno;
  const sig_atomic_t continues = g_continues;
  tty_restore();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t cont, stop;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &cont, nullptr);  // a continue that waited is handled here
  std::raise(sig);
  if (g_continues == continues) {
    // Stops here until a continue; in an orphaned process group (a tmux pane's, say) the
    // kernel drops the stop and the program simply goes on.
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
  } else {
    std::signal(sig, SIG_IGN);  // a continue came after this stop: it is not made
  }
  const struct sigaction sa = stop_action();
  sigaction(sig, &sa, nullptr);
  if (!g_active && g_in >= 0) enter_modes();
  g_redraw = 1;
  wake();
  errno = saved;
}

// After any stop (a SIGSTOP too) the shell may have put its own modes in place.
void on_continue(int) {
  const int saved = errno;
  g_continues = g_continues + 1;
  if (g_in >= 0) enter_modes();
  g_redraw = 1;
  wake();
  errno = saved;
}

void install(int sig, const struct sigaction& sa) {
  std::size_t i = 0;
  while (kAllSignals[i] != sig) ++i;
  sigaction(sig, &sa, &g_previous[i]);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  install(sig, sa);
}

void install_handlers() {
  install(SIGWINCH, on_winch);
  install(SIGTSTP, stop_action());
  install(SIGCONT, on_continue);
  g_handlers = true;
}

}  // namespace

bool tty_open(TtyFds& fds, const std::string& enter, const std::string& leave, std::string& error) {
  g_enter_len = std::min(enter.size(), sizeof g_enter);
  std::memcpy(g_enter, enter.data(), g_enter_len);
  g_leave_len = std::min(leave.size(), sizeof g_leave);
  std::memcpy(g_leave, leave.data(), g_leave_len);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    g_in = STDIN_FILENO;
    g_out = STDOUT_FILENO;
  } else {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = "no terminal to show the screen on (try --display=window or --display=none)";
      return false;
    }
    g_in = g_out = fd;
    g_opened_tty = true;
  }
  if (::tcgetattr(g_in, &g_saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    tty_release();
    return false;
  }
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    tty_release();
    return false;
  }
  g_out_flags = ::fcntl(g_out, F_GETFL);
  g_raw = g_saved;
  g_raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  g_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g_raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  g_raw.c_cflag |= CS8;
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;
  g_redraw = 0;
  install_handlers();
  enter_modes();
  set_emergency_restore(tty_restore);
  fds.in = g_in;
  fds.out = g_out;
  return true;
}

void tty_set_leave(const std::string& leave) {
  g_leave_len = 0;  // a signal meanwhile writes nothing rather than half
  const std::size_t n = std::min(leave.size(), sizeof g_leave);
  std::memcpy(g_leave, leave.data(), n);
  g_leave_len = n;
}

void tty_restore() {
  if (!g_active) return;
  g_active = 0;
  if (g_mouse) {
    static constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
    write_all(g_out, kMouseOff, sizeof kMouseOff - 1);
    g_mouse = 0;
  }
  write_all(g_out, g_leave, g_leave_len);
  if (g_out_flags >= 0) ::fcntl(g_out, F_SETFL, g_out_flags);
  // Unread input (answers to queries, keys typed at the end) stays out of the shell.
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

void tty_release() {
  tty_restore();
  set_emergency_restore(nullptr);
  if (g_handlers) {
    for (std::size_t i = 0; i < sizeof kAllSignals / sizeof kAllSignals[0]; ++i)
      sigaction(kAllSignals[i], &g_previous[i], nullptr);
    g_handlers = false;
  }
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (g_opened_tty && g_in >= 0) ::close(g_in);
  g_opened_tty = false;
  g_in = g_out = -1;
  g_out_flags = -1;
}

void tty_write(const char* data, std::size_t n) {
  if (g_out >= 0) write_all(g_out, data, n);
}

std::size_t tty_write_some(const char* data, std::size_t n, bool& gone) {
  std::size_t done = 0;
  while (g_out >= 0 && done < n) {
    const ssize_t w = ::write(g_out, data + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      gone = w < 0 && errno != EAGAIN;
      break;
    }
  }
  return done;
}

void tty_note_mouse(bool on) {
  g_mouse = on ? 1 : 0;
}

int tty_wake_fd() {
  return g_wake[0];
}

void tty_drain_wake() {
  char drain[64];
  while (g_wake[0] >= 0 && ::read(g_wake[0], drain, sizeof drain) > 0) {
  }
}

bool tty_take_redraw() {
  if (!g_redraw) return false;
  g_redraw = 0;
  return true;
}

bool tty_size(int& columns, int& rows) {
  winsize ws{};
  if (g_out < 0 || ::ioctl(g_out, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

}  // namespace con::term
