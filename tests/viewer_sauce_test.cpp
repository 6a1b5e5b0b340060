#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/files.h"
#include "viewer/sauce.h"

namespace {

namespace fs = std::filesystem;

std::string pad(std::string s, std::size_t width, char fill = ' ') {
  s.resize(width, fill);
  return s;
}

// A 128-byte record. title and author are padded with blanks to their widths unless they
// already fill them; tail holds the bytes from the group field on (66 of them).
std::string record(const std::string& title, const std::string& author,
                   const std::string& id = "SAUCE") {
  std::string tail = pad("Tavolk", 20) + "19931224" + std::string("\r\n\x1A\x0D", 4) +
                     std::string("\x01\x01\x50\x00\x19\x00\x0A\x0D", 8);
  tail = pad(tail, 66, '\0');
  std::string r = id + "00" + pad(title, 35) + pad(author, 20) + tail;
  EXPECT_EQ(r.size(), 128u);
  return r;
}

std::string art() {
  return "\x1B[0;1;34m\xDB\xDB\xB2\xB1\xB0 hello\r\n\x1B[0m";
}

struct Case {
  const char* name;
  std::string bytes;
  std::string title;
  std::string author;
};

class SauceTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = support::temp_dir("/tmp/sauce_test.");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SauceTest, ReadsTitleAndAuthorAsTheTextStreamGivesThem) {
  const std::string author20 = "Mira Kestrel of Tavo";  // fills the whole field
  // A title field with a line feed at its fifth byte.
  const std::string lf_title = "Dusk\nover the harbour, in colour!!!";
  // A title field with a carriage return at its third byte.
  const std::string cr_title = "Mo\ron over the sea, slowly rising..";
  const std::string nul_title = pad("Sunset", 35, '\0');
  const std::string record_with_lf = record(lf_title, author20);
  const std::string record_with_cr = record(cr_title, author20);

  const Case cases[] = {
      {"only a record", record("Harbour Lights", "Mira"), pad("Harbour Lights", 35),
       pad("Mira", 20)},
      {"six letters and 29 blanks", art() + "\x1A" + record("Sunset", author20), pad("Sunset", 35),
       author20},
      {"nul padding", art() + "\x1A" + record(nul_title, pad("Okra", 20, '\0')), "Sunset", "Okra"},
      {"comment block is not read",
       art() + "\x1A" + "COMNT" + pad("SAUCE00Not this one", 64) + record("Real", "Okra"),
       pad("Real", 35), pad("Okra", 20)},
      {"lf at the fifth byte of the title", art() + "\x1A" + record_with_lf, "Dusk\n",
       lf_title.substr(5, 20)},
      {"cr in the title", art() + "\x1A" + record_with_cr, "Moon over the sea, slowly rising..M",
       "ira Kestrel of TavoT"},
      {"1ah in the title",
       art() + record("Blue \x1A"
                      "Hour",
                      "Okra"),
       "Blue ", ""},
      {"1ah in the author",
       art() + record("Blue",
                      "Ok\x1A"
                      "ra"),
       pad("Blue", 35), "Ok"},
      {"lower-case id", art() + "\x1A" + record("Sunset", "Okra", "sauce"), "", ""},
      {"100 bytes ending in the id", pad(art(), 93, '.') + "SAUCE00", "", ""},
      {"record one byte short", record("Sunset", "Okra").substr(1), "", ""},
      {"empty file", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir_ / "PIC.TVK").string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    char title[40];
    char author[30];
    std::memset(title, '#', sizeof title);
    std::memset(author, '#', sizeof author);
    view::READ_SAUCE(title, author, path.c_str());
    EXPECT_EQ(std::string(title), c.title);
    EXPECT_EQ(std::string(author), c.author);
    EXPECT_EQ(std::string(title + 36, 4), "####") << "title written past 36 bytes";
    EXPECT_EQ(std::string(author + 21, 9), "#########") << "author written past 21 bytes";
  }
}

TEST_F(SauceTest, UnreadablePathsGiveEmptyStrings) {
  fs::create_directory(dir_ / "DIR.TVK");
  for (const fs::path& p : {dir_ / "MISSING.TVK", dir_ / "DIR.TVK"}) {
    char title[36] = "junk";
    char author[21] = "junk";
    view::READ_SAUCE(title, author, p.c_str());
    EXPECT_STREQ(title, "");
    EXPECT_STREQ(author, "");
  }
}

std::string cut_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(SauceCorpusTest, EveryFileGivesTheTitleAndAuthorOfTheManifest) {
  if (const std::string why = support::corpus_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path corpus = support::corpus_dir();
  std::ifstream manifest(corpus / "MANIFEST.tsv");

  // No record of the corpus has a CR, LF or 1Ah inside its title or author, so the text
  // stream reads exactly the raw fields there; the fixtures above cover those bytes.
  std::string line;
  std::getline(manifest, line);  // the header
  int files = 0;
  while (std::getline(manifest, line)) {
    std::vector<std::string> col;
    std::stringstream s(line);
    for (std::string field; std::getline(s, field, '\t');) col.push_back(field);
    ASSERT_GE(col.size(), 5u) << line;
    SCOPED_TRACE(col[0]);
    char title[36];
    char author[21];
    view::READ_SAUCE(title, author, (corpus / col[0]).c_str());
    EXPECT_EQ(cut_blanks(title), col[3]);
    EXPECT_EQ(cut_blanks(author), col[4]);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
