#include "console/display/window_beep.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace con {

namespace {

constexpr int kRate = 44100;
constexpr int kToneHz = 896;  // the BIOS bell's timer divisor 533h
constexpr int kToneMs = 200;
constexpr int kRampSamples = kRate / 500;  // 2 ms in and out, so the beep does not click
constexpr std::int16_t kLevel = 6000;

// Runs f with standard error sent nowhere: the sound libraries below SDL print their
// complaints there when a machine has no sound card, and a silent bell needs no message.
template <typename F>
void quietly(F f) {
  const int saved = dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  f();
  if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
  if (null >= 0) ::close(null);
  if (saved >= 0) ::close(saved);
}

}  // namespace

void WindowBeep::open() {
  tried_ = true;
  quietly([this] {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    audio_started_ = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  });
  if (device_ == 0) return;
  const int n = kRate * kToneMs / 1000;
  tone_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const bool high = (static_cast<long>(i) * kToneHz * 2 / kRate) % 2 == 0;
    const int ramp = std::min({i, n - 1 - i, kRampSamples});
    tone_[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>((high ? kLevel : -kLevel) * ramp / kRampSamples);
  }
  SDL_PauseAudioDevice(device_, 0);
}

void WindowBeep::ring() {
  if (!tried_) open();
  if (device_ == 0) return;
  const auto bytes = static_cast<Uint32>(tone_.size() * sizeof tone_[0]);
  // Bells rung while a beep still sounds add at most one more, not a queue of them.
  if (SDL_GetQueuedAudioSize(device_) > bytes / 2) return;
  SDL_QueueAudio(device_, tone_.data(), bytes);
}

void WindowBeep::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_started_ = false;
  tried_ = false;
}

}  // namespace con
