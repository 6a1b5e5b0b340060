// The bell as a PC speaker gives it: a short square-wave beep through SDL audio. The audio
// device is opened at the first bell; without one the bell stays silent.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace con {

class WindowBeep {
 public:
  void ring();
  void close();

 private:
  void open();

  bool tried_ = false;
  bool audio_started_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> tone_;
};

}  // namespace con
