// ANSI_WRITE against the plain byte-at-a-time model of its rules (tests/support): the same
// texts from the same state must leave the same video memory, store, rows handed to the row
// sink and renderer fields. The texts: the bundled art pack and the corpus as a file display
// feeds them, and generated ones that reach the edges (runs across 16 and 64 bytes, sequences
// at a text's end, long parameters, long texts, odd colours and cursors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console/cell.h"
#include "console/machine.h"
#include "console/ports.h"
#include "tests/support/corpus.h"
#include "tests/support/reference_renderer.h"
#include "viewer/renderer.h"
#include "viewer/renderer_scan.h"

namespace {

using con::cell;
using Write = void (*)(const char*);

constexpr std::size_t kCells = 65536;

std::vector<std::vector<cell>> sunk;  // rows the row sink was handed
void sink(const cell* row) {
  sunk.emplace_back(row, row + con::kColumns);
}

struct Outcome {
  std::vector<cell> video;
  std::vector<cell> store;
  std::vector<std::vector<cell>> rows;
  view::Renderer fields;
};

// Runs texts through write from the given start: fields, and video memory filled by fill.
Outcome run(Write write, const view::Renderer& start, const std::vector<std::string>& texts,
            bool with_sink, std::uint32_t fill) {
  con::machine_reset(true);
  view::renderer_reset();
  view::renderer = start;
  view::renderer.video = con::video_cells();
  // Cells of every character and attribute, so that a cell written back wrongly shows.
  static const std::vector<cell> pattern = [] {
    std::vector<cell> p(2 * kCells);
    std::mt19937 random(5);
    for (cell& c : p) c = static_cast<cell>(random());
    return p;
  }();
  std::copy_n(pattern.begin() + fill % kCells, kCells, view::renderer.video);
  sunk.clear();
  view::row_sink = with_sink ? sink : nullptr;
  for (const std::string& t : texts) write(t.c_str());
  view::row_sink = nullptr;
  Outcome o;
  o.video.assign(view::renderer.video, view::renderer.video + kCells);
  o.store.assign(&view::scrollback_store[0][0],
                 &view::scrollback_store[0][0] + view::kScrollbackRows * con::kColumns);
  o.rows = sunk;
  o.fields = view::renderer;
  return o;
}

// The first difference, as a message; empty when there is none.
std::string difference(const Outcome& fast, const Outcome& model) {
  const auto first_cell = [](const std::vector<cell>& a, const std::vector<cell>& b) {
    return std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
  };
  if (fast.video != model.video)
    return "video cell " + std::to_string(first_cell(fast.video, model.video));
  if (fast.store != model.store)
    return "store cell " + std::to_string(first_cell(fast.store, model.store));
  if (fast.rows != model.rows) return "rows handed to the sink";
  const view::Renderer& f = fast.fields;
  const view::Renderer& m = model.fields;
  const auto field = [](const char* name, int a, int b) {
    return std::string(name) + " " + std::to_string(a) + " against " + std::to_string(b);
  };
  if (f.cursor_pos != m.cursor_pos) return field("cursor_pos", f.cursor_pos, m.cursor_pos);
  if (f.saved_pos != m.saved_pos) return field("saved_pos", f.saved_pos, m.saved_pos);
  if (f.fg_color != m.fg_color) return field("fg_color", f.fg_color, m.fg_color);
  if (f.bg_color != m.bg_color) return field("bg_color", f.bg_color, m.bg_color);
  if (f.blink != m.blink) return field("blink", f.blink, m.blink);
  if (f.bright != m.bright) return field("bright", f.bright, m.bright);
  if (f.scrollback_rows != m.scrollback_rows)
    return field("scrollback_rows", f.scrollback_rows, m.scrollback_rows);
  return "";
}

std::string compare(const view::Renderer& start, const std::vector<std::string>& texts,
                    bool with_sink = false, std::uint32_t fill = 1) {
  const Outcome fast = run(view::ANSI_WRITE, start, texts, with_sink, fill);
  const Outcome model = run(support::reference_ansi_write, start, texts, with_sink, fill);
  return difference(fast, model);
}

std::vector<std::string> pieces_of(const std::filesystem::path& path) {
  std::vector<std::string> pieces;
  support::for_each_piece(path, [&](const char* piece) { pieces.emplace_back(piece); });
  return pieces;
}

void compare_files(const std::vector<std::filesystem::path>& files) {
  for (const auto& path : files) {
    const std::vector<std::string> pieces = pieces_of(path);
    for (const int rows : {25, 50}) {
      view::Renderer start;
      start.screen_rows = static_cast<std::uint16_t>(rows);
      EXPECT_EQ(compare(start, pieces, true), "")
          << path.filename().string() << " in " << rows << " rows";
    }
  }
}

// Each way the renderer writes runs of plain characters: the vector scan and the portable loop.
class RendererModel : public testing::TestWithParam<view::RendererScan> {
 protected:
  void SetUp() override { view::renderer_scan = GetParam(); }
  void TearDown() override { view::renderer_scan = view::RendererScan::kVector; }
};

INSTANTIATE_TEST_SUITE_P(Scans, RendererModel,
                         testing::Values(view::RendererScan::kVector,
                                         view::RendererScan::kPortable),
                         [](const testing::TestParamInfo<view::RendererScan>& p) {
                           return p.param == view::RendererScan::kVector ? "Vector" : "Portable";
                         });

TEST_P(RendererModel, TheArtPackDrawsAsTheModelDrawsIt) {
  const std::vector<std::filesystem::path> files =
      support::corpus_files(std::filesystem::path(TVK_SOURCE_DIR) / "art");
  std::vector<std::filesystem::path> art;
  for (const auto& f : files)
    if (f.extension() == ".TVK") art.push_back(f);
  ASSERT_FALSE(art.empty());
  compare_files(art);
}

TEST_P(RendererModel, TheCorpusDrawsAsTheModelDrawsIt) {
  if (const std::string why = support::corpus_missing(); !why.empty()) GTEST_SKIP() << why;
  compare_files(support::corpus_files(support::corpus_dir()));
}

// The vector scan against the byte classes: every byte value in every place of the 16 bytes
// looked at together and past them, with the room ending before it, on it or after it. The run
// must stop where the bytes say, and the cells past it must keep what they held.
TEST(RendererScan, RunsEndWhereTheByteClassesSay) {
  constexpr cell kOld = 0x5a5a;
  constexpr cell kAttr = 0x1e00;
  for (int b = 0; b < 256; ++b) {
    for (int place = 0; place < 40; ++place) {
      std::string text(48, 'x');
      text[static_cast<std::size_t>(place)] = static_cast<char>(b);
      const auto* s = reinterpret_cast<const unsigned char*>(text.data());
      const int stop = view::kByteClass.of[b] == view::kWrite ? 48 : place;
      for (const int room : {place, place + 1, 48}) {
        if (room == 0) continue;
        std::vector<cell> cells(64, kOld);
        const int n = view::put_plain_run(cells.data(), s, room, kAttr);
        ASSERT_EQ(n, std::min(stop, room)) << "byte " << b << " at " << place << ", room " << room;
        for (int c = 0; c < 64; ++c) {
          const cell want = c < n ? static_cast<cell>(kAttr | s[c]) : kOld;
          ASSERT_EQ(cells[static_cast<std::size_t>(c)], want)
              << "cell " << c << ", byte " << b << " at " << place << ", room " << room;
        }
      }
    }
  }
}

// Texts made of the pieces art is made of, and of the ones that reach the renderer's edges.
class TextMaker {
 public:
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  std::string text(std::size_t pieces) {
    std::string t;
    for (std::size_t k = 0; k < pieces; ++k) t += piece();
    return t;
  }

 private:
  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::string number() {
    switch (below(6)) {
      case 0:
        return "";
      case 1:
        return std::to_string(below(10));
      case 2:
        return std::to_string(30 + below(18));
      case 3:
        return std::to_string(below(1000));  // three digits: two numbers
      case 4:
        return "0" + std::to_string(below(10));
      default:
        return std::to_string(below(100));
    }
  }

  std::string sequence() {
    std::string s = "\x1b[";
    const int numbers = below(8) == 0 ? 6 + below(10) : below(4);  // some too long to keep
    for (int n = 0; n < numbers; ++n) {
      if (n > 0) s += below(10) == 0 ? ";;" : ";";
      s += number();
    }
    if (below(12) == 0) s += ";";
    static const char kFinals[] = "mmmmmmHfABCDsuJKm?tXh\n\x1b";
    s += kFinals[below(static_cast<int>(sizeof kFinals) - 1)];
    if (s.back() == '?' && below(2) == 0) s += "7h";
    return s;
  }

  std::string piece() {
    switch (below(10)) {
      case 0:
      case 1:
      case 2:
        return sequence();
      case 3: {  // a run of plain characters, up to past 64
        std::string run(static_cast<std::size_t>(1 + below(below(4) == 0 ? 90 : 12)), 'x');
        for (char& c : run) c = static_cast<char>(32 + below(224));
        return run;
      }
      case 4: {
        static const char kControls[] = {'\n', '\r', '\t', '\b', 127, 12, 27, 11, 1, 7};
        return std::string(1, kControls[below(static_cast<int>(sizeof kControls))]);
      }
      case 5:
        return "\x1b[2J";
      default:
        return std::string(static_cast<std::size_t>(1 + below(5)),
                           static_cast<char>('A' + below(26)));
    }
  }

  std::mt19937 random_;
};

view::Renderer odd_start(std::mt19937& random) {
  const auto pick = [&random](std::initializer_list<int> values) {
    return values.begin()[random() % values.size()];
  };
  view::Renderer r;
  r.screen_rows = static_cast<std::uint16_t>(pick({25, 50, 25, 50, 1, 2, 818, 819, 900}));
  r.cursor_pos = static_cast<std::uint16_t>(pick({0, 0, 1919, 1999, 2000, 2079, 3999, 4000, 65500,
                                                  65535, static_cast<int>(random() % 65536)}));
  r.saved_pos =
      static_cast<std::uint16_t>(pick({0, 2000, 65535, static_cast<int>(random() % 65536)}));
  r.fg_color = static_cast<std::int16_t>(pick({7, 8, 15, -1, 300}));
  r.bg_color = static_cast<std::int16_t>(pick({0, 7, 9, -3}));
  r.blink = static_cast<std::int16_t>(pick({0, 1, 2}));
  r.bright = static_cast<std::int16_t>(pick({0, 8, 9}));
  r.scrollback_off = static_cast<std::int16_t>(pick({0, 0, 1}));
  r.scrollback_rows = static_cast<std::int16_t>(pick({0, 0, 498, 499, 500, -1}));
  r.output_delay = static_cast<std::int16_t>(pick({0, 0, 0, 0, 0, 0, 1}));
  return r;
}

// Texts at the corners of the scan and of sequences, from the top and from near the bottom of
// the screen.
TEST_P(RendererModel, TextsAtTheCornersDrawAsTheModelDrawsThem) {
  const std::string plain62(62, 'x');
  const std::vector<std::string> texts = {
      "\x1b[1\x1b[31mAB",                // a final byte that is the ESC of another "ESC ["
      "\x1b[5;\x1b[44m\x1b[0\x1b[1mC",   // two of them
      "AB\x1b[3",                        // a sequence ended by the NUL
      "AB\x1b[",                         // and one with no parameters
      "\x1b[?7hXY\x1b[?7",               // the ? form, whole and cut off
      plain62 + "\x1b[1;31mX",           // parameters across 64 bytes
      plain62 + "\x1b\x1b[5CY",          // a lone ESC before a sequence, across 64 bytes
      std::string(100, 'y') + "\x1b[K",  // a run longer than 16 cells
      std::string(3000, 'z') + "\n\x1b[2J",
  };
  for (const std::string& t : texts) {
    for (const int cursor : {0, 1990}) {
      view::Renderer start;
      start.cursor_pos = static_cast<std::uint16_t>(cursor);
      EXPECT_EQ(compare(start, {t, t}, true), "")
          << "text " << testing::PrintToString(t) << " from cell " << cursor;
    }
  }
}

TEST_P(RendererModel, GeneratedTextsFromOddStatesDrawAsTheModelDrawsThem) {
  std::mt19937 random(20261224);
  TextMaker maker(7);
  for (int k = 0; k < 3000; ++k) {
    const view::Renderer start = odd_start(random);
    // Mostly texts of the lengths a file display hands over, some past the copied length,
    // some a few bytes long, so that sequences meet the text's end.
    const std::size_t pieces = k % 50 == 0  ? 1500
                               : k % 3 == 0 ? 1 + random() % 4
                                            : 20 + random() % 200;
    std::vector<std::string> texts;
    for (int t = 0; t < 3; ++t) texts.push_back(maker.text(pieces));
    const std::string why = compare(start, texts, k % 2 == 0, static_cast<std::uint32_t>(k));
    ASSERT_EQ(why, "") << "case " << k << ", rows " << start.screen_rows << ", cursor "
                       << start.cursor_pos;
  }
}

}  // namespace
