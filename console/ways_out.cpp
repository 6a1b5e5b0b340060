#include "console/ways_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "console/dos_file.h"

namespace con {

namespace {

// Signals that also come from a fault of the program itself.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Every other signal whose default ends the process (the real-time ones are added at run time).
constexpr int kEndSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,   SIGUSR1,
                               SIGUSR2, SIGPIPE,   SIGALRM, SIGSTKFLT, SIGXCPU,
                               SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR};
constexpr int kMaxSignal = 65;
constexpr int kGraceSeconds = 2;

volatile sig_atomic_t g_ending = 0;     // the signal that asked the program to end
volatile sig_atomic_t g_answered = 0;   // the main code has taken it up
volatile sig_atomic_t g_timer_set = 0;  // the grace period runs
bool g_installed = false;
bool g_ours[kMaxSignal] = {};  // a handler of ours is in place
struct sigaction g_previous[kMaxSignal];
int g_wake[2] = {-1, -1};
timer_t g_timer{};
bool g_have_timer = false;
alignas(16) char g_alt_stack[64 * 1024];

void (*volatile g_restore)() = nullptr;
void (*g_hang_up_work)() = nullptr;
void (*g_closing_words)() = nullptr;

bool is_crash_signal(int sig) {
  for (int s : kCrashSignals)
    if (s == sig) return true;
  return false;
}

void wake() {
  const char b = 1;
  if (g_wake[1] >= 0) (void)!::write(g_wake[1], &b, 1);
}

// The grace period's timer. A page in a browser gets no signals from outside: it has none, nor
// a stack of its own for a crash.
void set_timer(const itimerspec& when) {
#ifndef __EMSCRIPTEN__
  timer_settime(g_timer, 0, &when, nullptr);
#else
  (void)when;
#endif
}

void stop_timer() {
  if (!g_have_timer || !g_timer_set) return;
  set_timer(itimerspec{});
  g_timer_set = 0;
}

// From a handler: the files where that is safe, the display, then the signal goes where it
// went before us (the default end, or a sanitizer's handler).
[[noreturn]] void die_of(int sig) {
  dos_close_all_if_idle();
  if (void (*restore)() = g_restore) restore();
  sigaction(sig, &g_previous[sig], nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  std::signal(sig, SIG_DFL);  // a handler before us that returned
  std::raise(sig);
  ::_exit(128 + sig);
}

// The first signal that asks the program to end: kept for the next sync point, which has the
// grace period to come (async-signal-safe).
void note_ending(int sig) {
  g_ending = sig;
  if (g_have_timer) {
    itimerspec grace{};
    grace.it_value.tv_sec = kGraceSeconds;
    set_timer(grace);
    g_timer_set = 1;
  }
  wake();
}

void on_signal(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  // A fault of the program itself, or its own abort().
  if (is_crash_signal(sig) && (info->si_code > 0 || info->si_pid == getpid())) die_of(sig);
  // The grace period is over and the main code has not answered.
  if (sig == SIGALRM && info->si_code == SI_TIMER) {
    if (g_ending != 0 && !g_answered) die_of(g_ending);
    errno = saved;
    return;
  }
  if (g_ending == 0) {
    note_ending(sig);
    errno = saved;
    return;
  }
  if (!g_answered) die_of(sig);  // asked twice: no more waiting
  errno = saved;
}

void install(int sig) {
  if (sig <= 0 || sig >= kMaxSignal) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  // An ignore the program was started with is the user's choice (nohup, trap '' HUP).
  if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  if (sigaction(sig, &sa, &g_previous[sig]) == 0) g_ours[sig] = true;
}

void run_hang_up_work() {
  void (*work)() = g_hang_up_work;
  g_hang_up_work = nullptr;
  if (work) work();
}

}  // namespace

void ways_out_install() {
  if (g_installed) ways_out_release();
  g_ending = 0;
  g_answered = 0;
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
#ifndef __EMSCRIPTEN__
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  g_have_timer = timer_create(CLOCK_MONOTONIC, &ev, &g_timer) == 0;
  // A crash may come from a blown stack: the handler runs on a stack of its own.
  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);
#endif
  for (int sig : kCrashSignals) install(sig);
  for (int sig : kEndSignals) install(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig);
  g_installed = true;
}

void ways_out_release() {
  if (!g_installed) return;
  stop_timer();
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    if (g_ours[sig]) sigaction(sig, &g_previous[sig], nullptr);
    g_ours[sig] = false;
  }
#ifndef __EMSCRIPTEN__
  if (g_have_timer) timer_delete(g_timer);
  stack_t ss{};
  ss.ss_flags = SS_DISABLE;
  sigaltstack(&ss, nullptr);
#endif
  g_have_timer = false;
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_ending = 0;
  g_answered = 0;
  g_restore = nullptr;
  g_hang_up_work = nullptr;
  g_closing_words = nullptr;
  g_installed = false;
}

int ending_signal() {
  return g_ending;
}

int wake_fd() {
  return g_wake[0];
}

void drain_wake_fd() {
  char drain[64];
  while (g_wake[0] >= 0 && ::read(g_wake[0], drain, sizeof drain) > 0) {
  }
}

bool end_as_signalled(int sig) {
  if (!g_installed || g_ending != 0) return false;
  note_ending(sig);
  return true;
}

void answer_signals() {
  if (g_ending == 0 || g_answered) return;
  g_answered = 1;
  stop_timer();
  hang_up(128 + g_ending);
}

void exit(int status) {
  dos_close_all();
  throw ProgramExit{status};
}

void hang_up(int status) {
  run_hang_up_work();
  exit(status);
}

void end_at_once(int status) {
  g_answered = 1;
  stop_timer();
  run_hang_up_work();
  dos_close_all();
  if (void (*restore)() = g_restore) restore();
  say_closing_words();
  std::fflush(stderr);
  ::_exit(status);
}

void set_emergency_restore(void (*restore)()) {
  g_restore = restore;
}

void set_hang_up_work(void (*work)()) {
  g_hang_up_work = work;
}

void set_closing_words(void (*say)()) {
  g_closing_words = say;
}

void say_closing_words() {
  void (*say)() = g_closing_words;
  g_closing_words = nullptr;
  if (say) say();
}

}  // namespace con
