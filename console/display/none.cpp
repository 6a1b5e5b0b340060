// The headless display: shows nothing and has no keyboard. Runs are driven by a key script
// on the virtual clock.
#include "console/display.h"

namespace con {

namespace {

class NoneDisplay final : public Display {
 public:
  bool open(const Machine&, std::string&) override { return true; }
  void present(const Machine&) override {}
  void poll_input(Machine&, std::uint64_t) override {}
  void close(const Machine&) override {}
};

}  // namespace

Display* make_none_display() {
  return new NoneDisplay;
}

}  // namespace con
