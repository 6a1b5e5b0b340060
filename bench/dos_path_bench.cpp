// Listing and opening files in a directory of many long names, through DOS paths as the
// viewer names them: the directory typed in upper case (as the F6 field stores it), so that
// every component down from the root, /tmp among them, is looked up among its directory's
// names; every file under its 8.3 alias. The names share their first six characters, so every one
// of them needs an alias and the aliases run to five digits.
//
//   ListDirectory/N   findfirst and findnext over *.TVK: every file of the directory
//   ListAndOpen/N     the same, then every listed file opened and closed by its DOS path
//   ViewerScan/N      the viewer's scan: every file listed, its end read once for the title,
//                     the author and the whole SAUCE record kept with the entry
//   Changed...        the same right after the directory changed (a file made and removed,
//                     untimed), so that its names are read and named again
//
//   dos_path_bench --benchmark_filter='ViewerScan/files:1000/changed:1'
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "console/dos_file.h"
#include "console/dos_path.h"
#include "tests/support/files.h"
#include "viewer/sauce.h"
#include "viewer/sauce_record.h"

namespace {

namespace fs = std::filesystem;

// A small picture with a SAUCE record, as a listed file would be.
std::string picture(int i) {
  std::string record = "SAUCE00";
  std::string title = "Picture " + std::to_string(i);
  title.resize(35, ' ');
  std::string author = "Bench";
  author.resize(20, ' ');
  record += title + author;
  record.resize(128, '\0');
  return "\x1b[1;34mhello\r\n\x1a" + record;
}

struct Fixture {
  fs::path root;
  fs::path dir;
  std::string dos_dir;  // the directory as a DOS path, upper case, ending with a backslash
};

// One directory per size, made on first use and removed at exit.
struct Fixtures {
  std::map<int, Fixture> made;
  ~Fixtures() {
    for (auto& [n, f] : made) fs::remove_all(f.root);
  }
  const Fixture& get(int n) {
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    Fixture f;
    f.root = support::temp_dir("/tmp/dos_path_bench.");
    const fs::path dir = f.root / "long art names";
    fs::create_directory(dir);
    f.dir = dir;
    for (int i = 0; i < n; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "Cool Art Collection %05d.tvk", i);
      support::write_file(dir / name, picture(i));
    }
    f.dos_dir = "C:";
    for (char c : dir.string()) {
      f.dos_dir += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    f.dos_dir += '\\';
    return made.emplace(n, f).first->second;
  }
};
Fixtures fixtures;

// Untimed: a change of the directory, so that the next lookup cannot use the names kept.
void change(benchmark::State& state, const Fixture& f) {
  state.PauseTiming();
  support::write_file(f.dir / "change.tmp", "");
  fs::remove(f.dir / "change.tmp");
  state.ResumeTiming();
}

void ListDirectory(benchmark::State& state) {
  const Fixture& f = fixtures.get(static_cast<int>(state.range(0)));
  const std::string mask = f.dos_dir + "*.TVK";
  for (auto _ : state) {
    if (state.range(1) != 0) change(state, f);
    int listed = 0;
    con::ffblk blk{};
    for (int rc = con::findfirst(mask.c_str(), &blk, con::FA_NORMAL); rc == 0;
         rc = con::findnext(&blk)) {
      ++listed;
    }
    if (listed != state.range(0)) state.SkipWithError("not every file was listed");
  }
}

void ListAndOpen(benchmark::State& state) {
  const Fixture& f = fixtures.get(static_cast<int>(state.range(0)));
  const std::string mask = f.dos_dir + "*.TVK";
  for (auto _ : state) {
    if (state.range(1) != 0) change(state, f);
    int opened = 0;
    con::ffblk blk{};
    for (int rc = con::findfirst(mask.c_str(), &blk, con::FA_NORMAL); rc == 0;
         rc = con::findnext(&blk)) {
      const std::string path = f.dos_dir + blk.ff_name;
      if (con::DosFile* file = con::dos_fopen(path.c_str(), "r")) {
        ++opened;
        con::dos_fclose(file);
      }
    }
    if (opened != state.range(0)) state.SkipWithError("not every listed file opened");
  }
}

void ViewerScan(benchmark::State& state) {
  const Fixture& f = fixtures.get(static_cast<int>(state.range(0)));
  const std::string mask = f.dos_dir + "*.TVK";
  for (auto _ : state) {
    if (state.range(1) != 0) change(state, f);
    int titled = 0;
    int listed = 0;
    con::ffblk blk{};
    std::string tail;
    for (int rc = con::findfirst(mask.c_str(), &blk, con::FA_NORMAL); rc == 0;
         rc = con::findnext(&blk)) {
      ++listed;
      char title[40];
      char author[25];
      view::read_sauce_tail((f.dos_dir + blk.ff_name).c_str(), tail);
      view::sauce_title_author(tail, title, author);
      const view::SauceRecord record = view::parse_sauce(tail);
      if (title[0] != '\0' && record.present) ++titled;
    }
    if (titled != listed) state.SkipWithError("a listed file showed no title");
  }
}

// Arguments: the number of files; 1 to change the directory before each run.
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"files", "changed"});
  for (int changed : {0, 1}) {
    for (int n : {1000, 2000, 10000}) b->Args({n, changed});
  }
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(ListDirectory)->Apply(sizes);
BENCHMARK(ListAndOpen)->Apply(sizes);
BENCHMARK(ViewerScan)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
