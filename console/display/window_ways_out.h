// The window's part in the platform's ways out: a signal wakes the window's wait for events,
// and a lost X connection ends the program in order instead of through Xlib's exit.
#pragma once
#include <cstdint>
#include <thread>

namespace con {

// While it lives, a signal that asks the program to end (ways_out.h) sends the window an event
// of type event_type, so SDL_WaitEvent returns and the machine can answer it.
class SignalWaker {
 public:
  explicit SignalWaker(std::uint32_t event_type);
  ~SignalWaker();
  SignalWaker(const SignalWaker&) = delete;
  SignalWaker& operator=(const SignalWaker&) = delete;

 private:
  void run();
  std::uint32_t event_type_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// When the window is shown through X11: a lost connection to the X server (the server gone,
// an ssh -X link dropped) ends the program through end_at_once, with the answers and the essay
// kept. Nothing on other video drivers.
void watch_x_connection();

}  // namespace con
