// The bundled art pack as the viewer meets it: every file lists with a title and an artist,
// ends its picture with 1Ah before the record, and keeps its lines short enough that the file
// display never splits an escape sequence between two pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "viewer/sauce.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pack_files() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(TVK_SOURCE_DIR) / "art")) {
    if (e.path().extension() == ".TVK") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ArtPackTest, EveryPictureCarriesItsRecordAndShortLines) {
  std::vector<fs::path> files = pack_files();
  ASSERT_GE(files.size(), 8u);
  int taller_than_50 = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = support::read_file(path);
    ASSERT_GT(bytes.size(), 129u);
    EXPECT_EQ(bytes[bytes.size() - 129], '\x1a');
    EXPECT_EQ(bytes.find('\x1a'), bytes.size() - 129) << "the picture ends at the first 1Ah";
    std::string record = bytes.substr(bytes.size() - 128);
    EXPECT_EQ(record.substr(62, 6), "Tavolk");
    EXPECT_EQ(record.substr(82, 4), "1993");
    int rows = static_cast<unsigned char>(record[98]) | static_cast<unsigned char>(record[99]) << 8;
    if (rows > 50) ++taller_than_50;

    char title[36];
    char author[21];
    view::READ_SAUCE(title, author, path.c_str());
    EXPECT_NE(title[0], '\0');
    EXPECT_NE(author[0], '\0');

    // The file display reads at most 1499 bytes (carriage returns not counted) at a time.
    std::size_t line = 0;
    for (char ch : bytes.substr(0, bytes.size() - 129)) {
      if (ch == '\r') continue;
      line = ch == '\n' ? 0 : line + 1;
      ASSERT_LT(line, 1499u);
    }
  }
  EXPECT_GE(taller_than_50, 1);
}

}  // namespace
