// tvkview on a slow serial link: the program runs on a pty whose other end is read at 9600 or
// 57600 baud (or as fast as it comes) and fed to a terminal emulator (libvterm), which also
// answers the program's queries. The run: start until the list is on screen, F4 pressed and
// pressed again (how long a key takes to be answered), the art pack's blinking picture shown
// and left idle, Esc back to the list (how long until the list is on screen in its final
// colours), Esc to quit.
//
//   slow_link_bench                                   every link, 24-bit and 256 colours
//   TVK_BENCH_TVKVIEW=/path/to/tvkview slow_link_bench   another build of the program
//   TVK_BENCH_TRACE=DIR slow_link_bench                   each run's arrivals kept in DIR
//
// Counters: start_s and start_bytes (until the list stands still), key_s (F4 until the
// status bar shows it), blink_bytes_per_s (the picture idle, over 8 s), back_to_list_s, quit_bytes
// and start_quit_bytes. A figure of -1 means it did not happen within its time limit. On a
// link with a rate, list_frame_bytes is the list's last frame, and start_frames and
// back_frames are start_s and back_to_list_s in the times that one frame takes at the rate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// What the emulated terminal shows, cell by cell: glyph and colours.
struct Cell {
  std::uint32_t ch;
  VTermColor fg, bg;
};

bool blank(std::uint32_t ch) {
  return ch == 0 || ch == ' ' || ch == 0xa0;
}

// The same glyphs and colours; a blank cell shows no foreground.
bool same(const std::vector<Cell>& a, const std::vector<Cell>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (blank(a[i].ch) != blank(b[i].ch) || !vterm_color_is_equal(&a[i].bg, &b[i].bg)) return false;
    if (!blank(a[i].ch) && (a[i].ch != b[i].ch || !vterm_color_is_equal(&a[i].fg, &b[i].fg)))
      return false;
  }
  return true;
}

class Link {
 public:
  Link(double bytes_per_s, bool truecolor, const std::string& program, const fs::path& dir)
      : rate_(bytes_per_s), truecolor_(truecolor) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      if (truecolor)
        setenv("COLORTERM", "truecolor", 1);
      else
        unsetenv("COLORTERM");
      // The program takes its directory from the path it was started by.
      const std::string argv0 = (dir / "TVKVIEW").string();
      execl(program.c_str(), argv0.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Link::answer, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    last_byte_ = Clock::now();
  }
  ~Link() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    vterm_free(vt_);
    close(master_);
  }

  // Moves bytes across the link for that long, as fast as its rate lets them; false once the
  // program has ended and everything it wrote has come across.
  bool pump(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    double credit = 0;
    while (Clock::now() < end && !exited_) {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 2);
      const auto now = Clock::now();
      // A UART holds a few bytes; time spent idle is not saved up.
      credit = std::min(credit + rate_ * std::chrono::duration<double>(now - last).count(),
                        std::max(16.0, rate_ / 100));
      last = now;
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const std::size_t want = rate_ <= 0 ? 65536 : static_cast<std::size_t>(credit);
      if (want == 0) continue;
      char buf[65536];
      const ssize_t n = read(master_, buf, std::min(want, sizeof buf));
      if (n > 0) {
        credit -= static_cast<double>(n);
        bytes += static_cast<std::size_t>(n);
        last_byte_ = now;
        vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
        log_.push_back({now, std::string(buf, static_cast<std::size_t>(n))});
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        exited_ = true;  // EIO: the program has gone and its output has all been read
        waitpid(pid_, nullptr, 0);
      }
    }
    return !exited_;
  }

  // Pumps until the output has paused for quiet seconds; the moment of its last byte, or
  // -1 after limit seconds.
  double until_quiet(double quiet, double limit, Clock::time_point from) {
    const auto start = Clock::now();
    while (seconds_since(start) < limit) {
      if (!pump(0.05)) break;
      if (seconds_since(last_byte_) >= quiet)
        return std::chrono::duration<double>(last_byte_ - from).count();
    }
    return exited_ ? std::chrono::duration<double>(last_byte_ - from).count() : -1;
  }

  // Pumps until the terminal shows that screen (or, with differ, anything else); seconds
  // from `from`, or -1 after limit seconds.
  double until_screen(const std::vector<Cell>& want, bool differ, double limit,
                      Clock::time_point from) {
    const auto start = Clock::now();
    while (seconds_since(start) < limit) {
      if (same(cells(), want) != differ) return seconds_since(from);
      if (!pump(0.02)) break;
    }
    if (std::getenv("TVK_BENCH_DEBUG")) {
      const std::vector<Cell> now = cells();
      for (std::size_t i = 0; i < now.size() && i < want.size(); ++i)
        if (!same({now[i]}, {want[i]}))
          std::fprintf(stderr, "differs at %zu,%zu: %x %x\n", i % 80, i / 80, now[i].ch,
                       want[i].ch);
    }
    return -1;
  }

  // Pumps until the text is on the screen (or, with gone, no longer is).
  double until_text(const char* text, double limit, bool gone = false) {
    const auto start = Clock::now();
    while (seconds_since(start) < limit) {
      if (shows(text) != gone) return seconds_since(start);
      if (!pump(0.05)) break;
    }
    return -1;
  }

  void type(const char* keys) {
    const ssize_t n = write(master_, keys, std::strlen(keys));
    (void)n;
  }

  // When the terminal first showed what it shows now, after `from`: the bytes that came are
  // played again into a terminal of their own.
  double first_showing_now(Clock::time_point from) const {
    const std::vector<Cell> want = cells();
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    double at = -1;
    Clock::time_point looked{};
    for (std::size_t i = 0; i < log_.size(); ++i) {
      const auto& [when, piece] = log_[i];
      vterm_input_write(vt, piece.data(), piece.size());
      // Looked at every 10 ms of arrivals, and at the last piece.
      if (when < from || (when - looked < std::chrono::milliseconds(10) && i + 1 < log_.size()))
        continue;
      looked = when;
      if (same(cells_of(screen), want)) {
        at = std::chrono::duration<double>(when - from).count();
        break;
      }
    }
    vterm_free(vt);
    return at;
  }

  std::vector<Cell> cells() const { return cells_of(screen_); }

  static std::vector<Cell> cells_of(VTermScreen* screen) {
    std::vector<Cell> out;
    out.reserve(80 * 25);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{y, x}, &c);
        vterm_screen_convert_color_to_rgb(screen, &c.fg);
        vterm_screen_convert_color_to_rgb(screen, &c.bg);
        out.push_back({c.chars[0], c.fg, c.bg});
      }
    return out;
  }

  bool shows(const char* text) const {
    std::string all;
    for (const Cell& c : cells()) all += c.ch > 0 && c.ch < 128 ? static_cast<char>(c.ch) : ' ';
    return all.find(text) != std::string::npos;
  }

  // Bytes of the last frame that came: from the status request before it to its own.
  std::size_t last_frame_bytes() const {
    std::string all;
    for (const auto& [when, piece] : log_) all += piece;
    const std::size_t last = all.rfind("\x1b[5n");
    if (last == std::string::npos || last == 0) return 0;
    const std::size_t before = all.rfind("\x1b[5n", last - 1);
    return before == std::string::npos ? last : last - before - 4;
  }

  // Every piece that came, as a line of its arrival in seconds from `from`, its size and its
  // bytes with the control characters escaped.
  void write_trace(const fs::path& file, Clock::time_point from) const {
    FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) return;
    for (const auto& [when, piece] : log_) {
      std::fprintf(f, "%.3f %zu ", std::chrono::duration<double>(when - from).count(),
                   piece.size());
      for (const char c : piece) {
        if (static_cast<unsigned char>(c) < 32 || c == '\\')
          std::fprintf(f, "\\x%02x", static_cast<unsigned char>(c));
        else
          std::fputc(c, f);
      }
      std::fputc('\n', f);
    }
    std::fclose(f);
  }

  bool exited() const { return exited_; }
  std::size_t bytes = 0;

 private:
  // The terminal's answers go back at once; a terminal without 24-bit colour does not
  // answer the request for its colours (DCS).
  static void answer(const char* s, std::size_t len, void* user) {
    auto* self = static_cast<Link*>(user);
    if (!self->truecolor_ && len > 0 &&
        (s[0] == '\x90' || (len > 1 && s[0] == '\x1b' && s[1] == 'P')))
      return;
    const ssize_t n = write(self->master_, s, len);
    (void)n;
  }

  double rate_;
  bool truecolor_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  Clock::time_point last_byte_;
  std::vector<std::pair<Clock::time_point, std::string>> log_;
};

std::string program_path() {
  if (const char* p = std::getenv("TVK_BENCH_TVKVIEW")) return p;
  return std::string(TVK_BINARY_DIR) + "/viewer/tvkview";
}

// range(0): baud (0: as fast as the terminal reads), range(1): 1 for 24-bit colour.
void BM_SlowLink(benchmark::State& state) {
  const std::string program = program_path();
  const fs::path art = fs::path(TVK_SOURCE_DIR) / "art" / "NEON.TVK";
  if (access(program.c_str(), X_OK) != 0 || !fs::exists(art)) {
    state.SkipWithError("needs tvkview built and the art pack's NEON.TVK");
    return;
  }
  const fs::path dir = support::temp_dir("/tmp/tvk-slowlink.");
  fs::copy_file(art, dir / "NEON.TVK");
  const double baud = static_cast<double>(state.range(0));
  const double rate = baud / 10;  // 8 data bits, a start and a stop bit
  const double limit = baud == 9600 ? 400 : baud == 0 ? 20 : 150;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Link link(rate, state.range(1) == 1, program, dir);
    // Started: the list's status bar is there and the output has paused.
    link.until_text("Display Mode", limit);
    state.counters["start_s"] = link.until_quiet(1.5, limit, t0);
    state.counters["start_bytes"] = static_cast<double>(link.bytes);
    // The list as one frame, and the time it takes at the link's rate.
    const double frame_bytes = static_cast<double>(link.last_frame_bytes());
    const double frame_s = rate > 0 && frame_bytes > 0 ? frame_bytes / rate : 0;
    state.counters["list_frame_bytes"] = frame_bytes;
    if (frame_s > 0) state.counters["start_frames"] = state.counters["start_s"] / frame_s;
    const std::vector<Cell> list = link.cells();

    const auto f4 = Clock::now();
    link.type("\x1bOS");
    state.counters["key_s"] = link.until_screen(list, true, 30, f4);
    link.type("\x1bOS");
    link.until_screen(list, false, 30, f4);

    link.type("\r");
    link.until_text("Display Mode", limit, true);
    link.until_quiet(1.5, 10, t0);  // whatever stays on the picture after its fade-in
    const std::size_t before = link.bytes;
    link.pump(8);
    state.counters["blink_bytes_per_s"] = static_cast<double>(link.bytes - before) / 8;

    const auto back = Clock::now();
    link.type("\x1b");
    link.until_text("Display Mode", limit);
    link.until_quiet(1.5, limit, t0);
    state.counters["back_to_list_s"] =
        link.shows("Display Mode") ? link.first_showing_now(back) : -1;
    if (frame_s > 0) state.counters["back_frames"] = state.counters["back_to_list_s"] / frame_s;

    const std::size_t quit_from = link.bytes;
    const std::size_t start_bytes = static_cast<std::size_t>(state.counters["start_bytes"]);
    link.type("\x1b");
    const auto quit = Clock::now();
    while (link.pump(0.5) && seconds_since(quit) < limit) {
    }
    state.counters["quit_bytes"] = static_cast<double>(link.bytes - quit_from);
    state.counters["start_quit_bytes"] =
        link.exited() ? static_cast<double>(start_bytes + link.bytes - quit_from) : -1;
    if (const char* trace = std::getenv("TVK_BENCH_TRACE")) {
      const std::string name = "baud" + std::to_string(state.range(0)) + "-truecolor" +
                               std::to_string(state.range(1)) + ".trace";
      link.write_trace(fs::path(trace) / name, t0);
      std::printf("# %s: Esc back at %.3f s\n", name.c_str(),
                  std::chrono::duration<double>(back - t0).count());
    }
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_SlowLink)
    ->ArgsProduct({{0, 57600, 9600}, {1, 0}})
    ->ArgNames({"baud", "truecolor"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
