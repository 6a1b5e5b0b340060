// Every art file of the corpus through ANSI_WRITE, in 25 and in 50 rows, as a file display
// feeds it: nothing outside the 65536 cells is touched, and the screen and the store hold only
// what the file wrote or blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cell.h"
#include "console/machine.h"
#include "tests/support/corpus.h"
#include "viewer/renderer.h"

namespace {

using con::cell;

constexpr std::size_t kGuard = 1024;
constexpr cell kMark = 0xa5a5;  // stands in the guard cells before and after the 65536

// The file's pieces, read the way a file display reads them, each in an allocation of its
// own exact size so that a read past its NUL is caught by the address sanitizer.
std::vector<std::vector<char>> read_pieces(const std::filesystem::path& path) {
  std::vector<std::vector<char>> pieces;
  support::for_each_piece(path, [&](const char* piece) {
    const std::size_t len = std::strlen(piece);
    std::vector<char> exact;
    exact.reserve(len + 1);
    exact.assign(piece, piece + len + 1);
    pieces.push_back(std::move(exact));
  });
  return pieces;
}

TEST(CorpusRender, EveryFileStaysInsideVideoMemory) {
  if (const std::string why = support::corpus_missing(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::filesystem::path> files = support::corpus_files(support::corpus_dir());
  ASSERT_FALSE(files.empty()) << support::corpus_dir();

  std::vector<cell> memory(con::kVideoCells + 2 * kGuard);
  cell* const video = memory.data() + kGuard;

  for (const auto& path : files) {
    const std::vector<std::vector<char>> pieces = read_pieces(path);
    ASSERT_FALSE(pieces.empty()) << path;
    bool shown[256] = {};  // bytes that can reach a cell: those in front of a piece's NUL
    shown[static_cast<unsigned char>(' ')] = true;
    for (const auto& p : pieces)
      for (const char* c = p.data(); *c; ++c) shown[static_cast<unsigned char>(*c)] = true;

    for (const int rows : {25, 50}) {
      SCOPED_TRACE(path.filename().string() + " in " + std::to_string(rows) + " rows");
      con::machine_reset();
      view::renderer_reset();
      std::fill(memory.begin(), memory.end(), kMark);
      std::fill(video, video + con::kVideoCells, con::make_cell(' ', 7));
      view::renderer.video = video;
      view::renderer.screen_rows = static_cast<std::uint16_t>(rows);

      for (const auto& p : pieces) view::ANSI_WRITE(p.data());

      for (std::size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(memory[i], kMark) << "written " << kGuard - i << " cells before the first";
        ASSERT_EQ(memory[kGuard + con::kVideoCells + i], kMark)
            << "written " << i << " cells past the last";
      }
      ASSERT_GE(view::renderer.scrollback_rows, 0);
      ASSERT_LE(view::renderer.scrollback_rows, view::kScrollbackRows);
      for (int i = 0; i < (rows + 1) * con::kColumns; ++i) {
        ASSERT_TRUE(shown[con::cell_char(video[i])]) << "screen cell " << i;
      }
      for (int r = 0; r < view::renderer.scrollback_rows; ++r) {
        for (const cell c : view::scrollback_store[r]) {
          ASSERT_TRUE(shown[con::cell_char(c)]) << "store row " << r;
        }
      }
    }
  }
}

}  // namespace
