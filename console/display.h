// The seam between the emulated machine and whatever shows it. A display reads the machine
// (cells, mode, cursor, palette, bells) and feeds it keystrokes; it never changes what the
// programs see. The interface alone: the displays themselves are reached only through the
// registry (display/registry.h), which the start-up uses.
#pragma once
#include <cstdint>
#include <string>

namespace con {

struct Machine;

class Display {
 public:
  virtual ~Display() = default;
  // Takes over the screen. False with a message when this display cannot run here.
  virtual bool open(const Machine& m, std::string& error) = 0;
  // Shows the machine as it is now: only what changed since the last frame.
  virtual void present(const Machine& m) = 0;
  // Waits for input until the clock reaches deadline_us (0: just look), delivering keystrokes
  // with machine_type_key. May present again on its own (blink, resize).
  virtual void poll_input(Machine& m, std::uint64_t deadline_us) = 0;
  // Gives the screen back; the machine's final screen is what the user should be left with.
  virtual void close(const Machine& m) = 0;
};

}  // namespace con
