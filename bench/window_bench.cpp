// The window display's costs: drawing the text screen into 720x400 pixels (25 and 50 rows),
// writing a PNG snapshot, one present on SDL's dummy driver (software rendering, so the
// figure is this program's own work) for a full redraw, one changed cell and an unchanged
// screen, and the CPU a program uses per second while it waits for a key in a window under
// Xvfb (no graphics card there, so the window surface with only the changed parts pushed).
//
//   window_bench --benchmark_filter=Idle    the Xvfb runs only (about a minute)
#include <benchmark/benchmark.h>

#ifdef TVK_HAVE_WINDOW

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/display/png_snapshot.h"
#include "console/display/vga_font.h"
#include "console/display/vga_font_screen.h"
#include "console/display/window.h"
#include "console/machine.h"
#include "tests/support/files.h"
#include "tests/support/xvfb.h"

namespace {

// A busy screen: every character and attribute somewhere.
void fill_screen(con::Machine& m, int rows) {
  con::video_reset(m.video);
  con::dac_load_default(m.dac);
  m.video.rows = rows;
  for (int i = 0; i < rows * con::kColumns; ++i) {
    m.video.cells[i] =
        con::make_cell(static_cast<std::uint8_t>(i * 7 + 3), static_cast<std::uint8_t>(i * 13 + 1));
  }
}

const con::VgaFont* font_or_skip(benchmark::State& state) {
  std::string error;
  const con::VgaFont* font = con::vga_font(error);
  if (font == nullptr) state.SkipWithError(error.c_str());
  return font;
}

void BM_DrawScreen(benchmark::State& state) {
  const con::VgaFont* font = font_or_skip(state);
  if (font == nullptr) return;
  auto m = std::make_unique<con::Machine>();
  fill_screen(*m, static_cast<int>(state.range(0)));
  std::vector<con::Pixel> pixels(con::kScreenWidth * con::kScreenHeight);
  for (auto _ : state) {
    con::draw_text_screen(*m, *font, {}, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * con::kScreenWidth * con::kScreenHeight);
  state.SetLabel("items: pixels");
}
BENCHMARK(BM_DrawScreen)->Arg(25)->Arg(50);

void BM_PngSnapshot(benchmark::State& state) {
  if (font_or_skip(state) == nullptr) return;
  auto m = std::make_unique<con::Machine>();
  fill_screen(*m, 25);
  const std::filesystem::path dir = support::temp_dir("/tmp/tvk-window-bench-");
  const std::string path = (dir / "shot.png").string();
  std::string error;
  for (auto _ : state) {
    if (!con::write_png_snapshot(*m, path, error)) state.SkipWithError(error.c_str());
  }
  std::remove(path.c_str());
  rmdir(dir.c_str());
}
BENCHMARK(BM_PngSnapshot)->Unit(benchmark::kMillisecond);

// Present after: 0 a palette step (everything), 1 one changed cell, 2 nothing changed.
void BM_Present(benchmark::State& state) {
  if (font_or_skip(state) == nullptr) return;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  con::machine_reset(true);
  fill_screen(con::machine, 25);
  std::unique_ptr<con::Display> display(con::make_window_display());
  std::string error;
  if (!display->open(con::machine, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  display->present(con::machine);
  std::uint8_t step = 0;
  for (auto _ : state) {
    ++step;
    if (state.range(0) == 0) con::machine.dac.rgb[7][0] = step & 0x3f;
    if (state.range(0) == 1) con::machine.video.cells[1000] = con::make_cell(step, 0x1f);
    display->present(con::machine);
  }
  display->close(con::machine);
  unsetenv("SDL_VIDEODRIVER");
  state.SetLabel(state.range(0) == 0 ? "palette step" : state.range(0) == 1 ? "one cell" : "same");
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// CPU seconds used so far by a running process.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // Fields after the command name, which ends at the last ')': state is field 3, utime 14.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU per second of waiting for a key: the program is started in a window with a key script
// whose first key comes after 30 s, and its CPU time is read 15 s and 25 s after the start,
// long after its opening screens.
void BM_IdleCpuUnderXvfb(benchmark::State& state, const char* relative_program) {
  const std::string program = std::string(TVK_BINARY_DIR) + relative_program;
  if (access(program.c_str(), X_OK) != 0 || std::system("command -v Xvfb >/dev/null") != 0) {
    state.SkipWithError("needs Xvfb and a built program");
    return;
  }
  const support::Xvfb xvfb;
  const std::string& display = xvfb.display;

  char keys[] = "/tmp/tvk-window-bench-keys-XXXXXX";
  const int fd = mkstemp(keys);
  const std::string script = "wait:30000 Esc\n";
  if (fd < 0 || write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    state.SkipWithError("cannot write the key script");
    return;
  }
  close(fd);
  double per_second = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
        _exit(127);
      }
      const std::string keys_option = std::string("--keys=") + keys;
      execl(program.c_str(), program.c_str(), "--display=window", keys_option.c_str(), nullptr);
      _exit(127);
    }
    sleep(15);
    const double at15 = process_cpu_seconds(pid);
    sleep(10);
    per_second = (process_cpu_seconds(pid) - at15) / 10.0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  unlink(keys);
  state.counters["cpu_per_s"] = per_second;
}
BENCHMARK_CAPTURE(BM_IdleCpuUnderXvfb, tvkview_list, "/art/tvkview")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleCpuUnderXvfb, tvkapp_menu, "/application/tvkapp")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

#endif

BENCHMARK_MAIN();
