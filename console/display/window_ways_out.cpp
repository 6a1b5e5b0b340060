#include "console/display/window_ways_out.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "console/ways_out.h"

namespace con {

SignalWaker::SignalWaker(std::uint32_t event_type) : event_type_(event_type) {
  if (wake_fd() < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  // The thread takes no signals: they go to the program's own thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  thread_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

SignalWaker::~SignalWaker() {
  if (thread_.joinable()) {
    const char b = 1;
    (void)!::write(stop_[1], &b, 1);
    thread_.join();
  }
  for (int fd : stop_)
    if (fd >= 0) ::close(fd);
}

void SignalWaker::run() {
  for (;;) {
    pollfd p[2] = {{stop_[0], POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[0].revents != 0) return;
    if (p[1].revents & POLLIN) {
      drain_wake_fd();
      SDL_Event ev{};
      ev.type = event_type_;
      SDL_PushEvent(&ev);
    }
  }
}

namespace {

// Xlib's handler for a broken connection must not return: Xlib would end the process itself.
int on_x_connection_lost(void*) {
  end_at_once(128 + SIGHUP);
}

}  // namespace

void watch_x_connection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return;
  // The Xlib that SDL loaded; the program does not link it.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set != nullptr) set(on_x_connection_lost);
  dlclose(xlib);
}

}  // namespace con
