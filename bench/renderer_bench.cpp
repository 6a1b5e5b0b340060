// Speed of ANSI_WRITE on real art: every file of the corpus, read as the viewer reads it (DOS
// text: CR dropped, the first 1Ah ends, pieces of at most 1499 bytes ending at a line feed),
// drawn in 25 and in 50 rows. The files are read before timing starts, so only the renderer
// is measured. Counters: bytes of text per second, and cells written per second (written
// characters, the 80 blanks of each erase-line and the cell a backspace blanks).
//
// Where libvterm is installed (Debian: libvterm-dev), the same pieces also go through a
// libvterm terminal with its screen layer, as a peer to compare with in the same run.
//
// all_floor is the floor for the same work: a byte scan plus the scroll copies the files need.
//
//   renderer_bench --benchmark_filter=^all   the whole corpus, one figure per row count (all:
//                                            runs written by the vector scan; all_portable: by
//                                            the byte-at-a-time loop)
//   renderer_bench --benchmark_filter=^read  the 1 MB JD-CH01 read from disk, and read and drawn
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/machine.h"
#include "tests/support/corpus.h"
#include "viewer/renderer.h"

#ifdef TVK_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

struct ArtFile {
  std::string name;
  std::vector<std::string> pieces;  // each as ANSI_WRITE sees it: up to its first NUL
  std::size_t bytes = 0;
  std::size_t cells = 0;
  std::size_t scrolls[2] = {};  // times the screen scrolls in 25 and in 50 rows
};

std::vector<ArtFile> corpus;

// Cells one text writes: a sequence ends at the first byte that is neither a digit nor ";".
std::size_t cells_written(const std::string& t) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    if (b == 27 && i + 1 < t.size() && t[i + 1] == '[') {
      i += 2;
      while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == ';')) ++i;
      if (i >= t.size()) break;
      if (t[i] == 'K') cells += 80;
      if (t[i] == '?' && t.compare(i + 1, 2, "7h") == 0) i += 2;
    } else if (b == 8 || b == 127) {
      ++cells;
    } else if (b != 9 && b != 10 && b != 12 && b != 13) {
      ++cells;
    }
  }
  return cells;
}

bool read_art(const std::filesystem::path& path, ArtFile& out) {
  if (!support::for_each_piece(path, [&](const char* piece) { out.pieces.emplace_back(piece); }))
    return false;
  for (const std::string& p : out.pieces) {
    out.bytes += p.size();
    out.cells += cells_written(p);
  }
  return true;
}

void load_corpus() {
  for (const auto& p : support::corpus_files(support::corpus_dir())) {
    ArtFile a;
    a.name = p.filename().string();
    if (read_art(p, a)) corpus.push_back(std::move(a));
  }
}

// One display's worth of drawing: the renderer starts as a file display starts it.
void draw(const ArtFile& a, std::uint16_t rows) {
  view::renderer.screen_rows = rows;
  view::renderer.cursor_pos = 0;
  view::renderer.fg_color = 7;
  view::renderer.bg_color = 0;
  view::renderer.bright = 0;
  view::renderer.blink = 0;
  view::renderer.scrollback_rows = 0;
  for (const std::string& p : a.pieces) view::ANSI_WRITE(p.c_str());
}

// How often the screen scrolls while a file is drawn: the store counts the rows that leave the
// top, emptied before every piece so that it never fills.
void count_scrolls(ArtFile& a) {
  for (int i = 0; i < 2; ++i) {
    view::renderer.screen_rows = i == 0 ? 25 : 50;
    view::renderer.cursor_pos = 0;
    view::renderer.fg_color = 7;
    view::renderer.bg_color = 0;
    view::renderer.bright = 0;
    view::renderer.blink = 0;
    for (const std::string& p : a.pieces) {
      view::renderer.scrollback_rows = 0;
      view::ANSI_WRITE(p.c_str());
      a.scrolls[i] += static_cast<std::size_t>(view::renderer.scrollback_rows);
    }
  }
}

void report(benchmark::State& state, std::size_t bytes, std::size_t cells) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["bytes/s"] =
      benchmark::Counter(static_cast<double>(bytes) * n, benchmark::Counter::kIsRate);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(cells) * n, benchmark::Counter::kIsRate);
}

void BM_File(benchmark::State& state, const ArtFile* a) {
  const auto rows = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state) {
    draw(*a, rows);
    benchmark::DoNotOptimize(view::renderer.video[0]);
    benchmark::ClobberMemory();
  }
  report(state, a->bytes, a->cells);
}

void BM_AllFiles(benchmark::State& state, view::RendererScan scan) {
  const auto rows = static_cast<std::uint16_t>(state.range(0));
  view::renderer_scan = scan;
  std::size_t bytes = 0;
  std::size_t cells = 0;
  for (const ArtFile& a : corpus) {
    bytes += a.bytes;
    cells += a.cells;
  }
  for (auto _ : state) {
    for (const ArtFile& a : corpus) draw(a, rows);
    benchmark::DoNotOptimize(view::renderer.video[0]);
    benchmark::ClobberMemory();
  }
  view::renderer_scan = view::RendererScan::kVector;
  report(state, bytes, cells);
}

// The floor for the same work: every byte of the corpus looked at once (a sum, so the loop is
// not dropped) and the copies the files' scrolls need (the screen moved up a row, the top row
// into the store), with no interpreting at all.
void BM_Floor(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::size_t index = rows == 25 ? 0 : 1;
  std::size_t bytes = 0;
  std::size_t cells = 0;
  for (const ArtFile& a : corpus) {
    bytes += a.bytes;
    cells += a.cells;
  }
  std::vector<con::cell> screen((rows + 1) * con::kColumns);
  std::vector<con::cell> store(view::kScrollbackRows * con::kColumns);
  for (auto _ : state) {
    unsigned sum = 0;
    for (const ArtFile& a : corpus) {
      for (const std::string& p : a.pieces) {
        for (const char c : p) sum += static_cast<unsigned char>(c);
      }
      for (std::size_t k = 0; k < a.scrolls[index]; ++k) {
        std::memcpy(store.data() + (k % view::kScrollbackRows) * con::kColumns, screen.data(),
                    con::kColumns * sizeof(con::cell));
        std::memmove(screen.data(), screen.data() + con::kColumns,
                     static_cast<std::size_t>(rows) * con::kColumns * sizeof(con::cell));
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes, cells);
}

// One file read from disk as a file display reads it, alone or read and drawn in 25 rows.
void BM_ReadFile(benchmark::State& state, std::filesystem::path path) {
  const bool drawn = state.range(0) == 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    view::renderer.screen_rows = 25;
    view::renderer.cursor_pos = 0;
    view::renderer.scrollback_rows = 0;
    bytes = 0;
    support::for_each_piece(path, [&](const char* piece) {
      bytes += std::strlen(piece);
      if (drawn) view::ANSI_WRITE(piece);
    });
    benchmark::DoNotOptimize(view::renderer.video[0]);
    benchmark::ClobberMemory();
  }
  state.counters["bytes/s"] =
      benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetLabel(drawn ? "read and drawn" : "read");
}

#ifdef TVK_HAVE_VTERM
// The peer: a libvterm terminal of 80 columns with its screen layer (the cells it keeps), in
// 8-bit mode so the art's code page 437 bytes arrive as single characters.
void BM_AllFilesVterm(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  std::size_t cells = 0;
  for (const ArtFile& a : corpus) {
    bytes += a.bytes;
    cells += a.cells;
  }
  VTerm* vt = vterm_new(rows, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (const ArtFile& a : corpus) {
      vterm_screen_reset(screen, 1);
      for (const std::string& p : a.pieces) vterm_input_write(vt, p.data(), p.size());
    }
    benchmark::ClobberMemory();
  }
  vterm_free(vt);
  report(state, bytes, cells);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  con::machine_reset(true);
  view::renderer_reset();
  load_corpus();
  if (corpus.empty()) {
    std::fprintf(stderr, "renderer_bench: no art files in %s; nothing to measure\n",
                 support::corpus_dir().c_str());
    return 0;
  }
  for (ArtFile& a : corpus) count_scrolls(a);
  const std::pair<const char*, view::RendererScan> scans[] = {
      {"all", view::RendererScan::kVector},
      {"all_portable", view::RendererScan::kPortable},
  };
  for (const auto& [name, scan] : scans) {
    benchmark::RegisterBenchmark(name, BM_AllFiles, scan)
        ->Arg(25)
        ->Arg(50)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("all_floor", BM_Floor)
      ->Arg(25)
      ->Arg(50)
      ->Unit(benchmark::kMillisecond);
#ifdef TVK_HAVE_VTERM
  benchmark::RegisterBenchmark("all_libvterm", BM_AllFilesVterm)
      ->Arg(25)
      ->Arg(50)
      ->Unit(benchmark::kMillisecond);
#endif
  const std::filesystem::path big = support::corpus_dir() / "JD-CH01.ANS";
  if (std::filesystem::exists(big)) {
    benchmark::RegisterBenchmark("read/JD-CH01.ANS", BM_ReadFile, big)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const ArtFile& a : corpus) {
    benchmark::RegisterBenchmark(a.name.c_str(), BM_File, &a)->Arg(25)->Arg(50);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
