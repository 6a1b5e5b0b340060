// Output of the terminal display: the bytes one frame writes for a whole 80x25 art screen
// drawn on a blank terminal, for an unchanged frame (none), and for the steps of a palette
// fade, in 24-bit colour, in 256 colours, on the Linux console and through an OSC 4 palette;
// and the CPU time and wake-ups of a program waiting 10 s for a key inside tmux. The art is every
// file of the corpus drawn with ANSI_WRITE (the screen it leaves), or generated blocks without a
// corpus.
//
//   terminal_bench --benchmark_filter=Bytes   the byte counts only
//   terminal_bench --benchmark_filter=Idle    the 10 s idle run
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/display/terminal_frame.h"
#include "console/dos_file.h"
#include "console/machine.h"
#include "tests/support/corpus.h"
#include "tests/support/tmux.h"
#include "viewer/renderer.h"

namespace {

using con::term::ColourMode;
using con::term::FrameWriter;
using con::term::OutBuffer;

using Screen = std::vector<con::cell>;
std::vector<Screen> screens;

Screen draw_file(const std::filesystem::path& path) {
  con::machine_reset(true);
  view::renderer_reset();
  if (con::DosFile* f = con::dos_fopen(path.string().c_str(), "r")) {
    char piece[1500];
    while (con::dos_fgets(piece, sizeof piece, f)) view::ANSI_WRITE(piece);
    con::dos_fclose(f);
  }
  return Screen(con::machine.video.cells, con::machine.video.cells + 80 * 25);
}

void load_screens() {
  for (const auto& p : support::corpus_files(support::corpus_dir()))
    screens.push_back(draw_file(p));
  if (!screens.empty()) return;
  Screen s(80 * 25);
  static const std::uint8_t kGlyphs[] = {0xdb, 0xdc, 0xdf, 0xb0, 0xb1, 0xb2, ' ', 0xfe};
  for (int i = 0; i < 80 * 25; ++i)
    s[i] = con::make_cell(kGlyphs[(i % 80 / 3 + i / 80) % 8],
                          static_cast<std::uint8_t>((i % 80 / 4 * 7 + i / 80) & 0x7f));
  screens.push_back(s);
}

void show(const Screen& s) {
  con::machine_reset(true);
  con::machine.video.cursor_shape = con::CursorShape::hidden;
  std::copy(s.begin(), s.end(), con::machine.video.cells);
}

std::size_t frame_bytes(FrameWriter& w, OutBuffer& out) {
  out.clear();
  w.frame(con::machine, true, out);
  return out.size();
}

// One step of fading out: every DAC component above 0 down by one.
void fade_step() {
  for (auto& entry : con::machine.dac.rgb)
    for (std::uint8_t& v : entry)
      if (v > 0) --v;
}

// mode 0: 24-bit colour, 1: xterm 256 colours, 2: the Linux console's palette, 3: the
// palette through OSC 4.
ColourMode mode_of(const benchmark::State& state) {
  static constexpr ColourMode kModes[] = {ColourMode::truecolor, ColourMode::xterm256,
                                          ColourMode::linux_palette, ColourMode::osc_palette};
  return kModes[state.range(0)];
}

void BM_BytesFullScreen(benchmark::State& state) {
  static FrameWriter w;
  OutBuffer out;
  std::size_t total = 0, most = 0;
  for (auto _ : state) {
    total = most = 0;
    for (const Screen& s : screens) {
      show(s);
      w.set_mode(mode_of(state));
      w.invalidate();
      const std::size_t n = frame_bytes(w, out);
      total += n;
      most = std::max(most, n);
    }
  }
  state.counters["bytes_mean"] = static_cast<double>(total) / static_cast<double>(screens.size());
  state.counters["bytes_max"] = static_cast<double>(most);
  state.counters["screens"] = static_cast<double>(screens.size());
}

void BM_BytesUnchangedFrame(benchmark::State& state) {
  static FrameWriter w;
  OutBuffer out;
  show(screens.front());
  w.set_mode(mode_of(state));
  w.invalidate();
  frame_bytes(w, out);
  std::size_t n = 0;
  for (auto _ : state) n += frame_bytes(w, out);
  if (n != 0) state.SkipWithError("an unchanged frame wrote bytes");
  state.counters["bytes"] = static_cast<double>(n);
}

void BM_BytesFadeStep(benchmark::State& state) {
  static FrameWriter w;
  OutBuffer out;
  std::size_t first = 0, whole = 0;
  for (auto _ : state) {
    first = whole = 0;
    for (const Screen& s : screens) {
      show(s);
      w.set_mode(mode_of(state));
      w.invalidate();
      frame_bytes(w, out);
      for (int step = 0; step < 64; ++step) {
        fade_step();
        const std::size_t n = frame_bytes(w, out);
        if (step == 0) first += n;
        whole += n;
      }
    }
  }
  const auto files = static_cast<double>(screens.size());
  state.counters["first_step_mean"] = static_cast<double>(first) / files;
  state.counters["whole_fade_mean"] = static_cast<double>(whole) / files;
}

// CPU time a process has used, in nanoseconds, and how often it went to sleep.
struct Usage {
  double cpu_ns = -1;
  long sleeps = -1;
};

Usage usage_of(int pid) {
  Usage u;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream sched(dir + "/schedstat");
  sched >> u.cpu_ns;
  std::ifstream status(dir + "/status");
  std::string key;
  while (status >> key) {
    if (key == "voluntary_ctxt_switches:") {
      status >> u.sleeps;
      break;
    }
  }
  return u;
}

// A program waiting for a key for 10 s in an 80x25 tmux pane: tvkview (else tvkapp) on its
// first screen, or the tests' probe program, whose screen has a blinking cell.
void BM_IdleCpu10s(benchmark::State& state) {
  std::string program;
  const char* candidates[] = {"/viewer/tvkview", "/application/tvkapp"};
  const char* probe[] = {"/tests/terminal_probe"};
  const bool blinking = state.range(0) == 1;
  for (const char* p : blinking ? std::vector<const char*>(probe, probe + 1)
                                : std::vector<const char*>(candidates, candidates + 2)) {
    if (access((std::string(TVK_BINARY_DIR) + p).c_str(), X_OK) == 0) {
      program = std::string(TVK_BINARY_DIR) + p;
      break;
    }
  }
  if (program.empty() || !support::have_tmux()) {
    state.SkipWithError("needs tmux and a built program");
    return;
  }
  const support::Tmux tmux{"tvkbench-" + std::to_string(getpid())};
  Usage before, after;
  for (auto _ : state) {
    tmux.run("new-session -d -x 80 -y 25 'exec env COLORTERM=truecolor " + program + "'");
    const int pid = std::atoi(tmux.run("display -p '#{pane_pid}'").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(4));  // past start-up and its fades
    before = usage_of(pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    after = usage_of(pid);
    tmux.kill_server();
  }
  state.counters["cpu_ms_in_10s"] = (after.cpu_ns - before.cpu_ns) / 1e6;
  state.counters["wakeups_in_10s"] = static_cast<double>(after.sleeps - before.sleeps);
  state.SetLabel(std::filesystem::path(program).filename().string());
}

BENCHMARK(BM_BytesFullScreen)->DenseRange(0, 3)->ArgName("mode")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesUnchangedFrame)->DenseRange(0, 3)->ArgName("mode");
BENCHMARK(BM_BytesFadeStep)->DenseRange(0, 3)->ArgName("mode")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpu10s)->Arg(0)->Arg(1)->ArgName("blink")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  load_screens();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
