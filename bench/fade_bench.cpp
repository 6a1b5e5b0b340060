// A whole fade on the real clock (as with a terminal or a window, but with no display, so the
// figure is the fade's own): FADE_OUT and FADE_IN with the viewer's delay of 10 ms. Time is
// the wall time of one fade, CPU the processor time it took; a fade that sleeps while it
// waits for the retrace keeps the one and has next to none of the other.
//
//   fade_bench
#include <benchmark/benchmark.h>

#include "console/machine.h"
#include "viewer/fader.h"

namespace {

void BM_Fade(benchmark::State& state) {
  con::machine_reset(false);
  view::fader_reset();
  view::PALETTE_SAVE();
  for (auto _ : state) {
    if (state.range(0) == 0) {
      view::FADE_OUT(10);
    } else {
      view::FADE_IN(10);
    }
  }
  state.SetLabel(state.range(0) == 0 ? "FADE_OUT(10)" : "FADE_IN(10)");
}
BENCHMARK(BM_Fade)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
