// Zip packs where a directory would be, on their own: host paths that go into a pack, a
// directory of the pack listed, an entry's bytes read, and the messages when they cannot be.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/zip_pack.h"
#include "tests/support/files.h"
#include "tests/support/zip.h"

namespace {

class ZipPack : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path.empty());
    ASSERT_TRUE(support::write_zip(dir() + "/PACK.ZIP",
                                   {{.path = "LANTERN.ANS", .data = "lantern\n", .stored = true},
                                    {.path = "a long lower name.ans", .data = "long one\n"},
                                    {.path = "sub/"},
                                    {.path = "sub/deep/OWL.ANS", .data = "an owl\n"}}));
    support::write_file(dir() + "/PLAIN.TVK", "plain\n");
  }
  std::string dir() const { return scratch_.path.string(); }
  support::ScratchDir scratch_{"/tmp/tvk-zip-pack."};
};

TEST_F(ZipPack, PathsGoIntoAPackAtTheFirstFileOnTheWay) {
  EXPECT_TRUE(con::is_zip_file(dir() + "/PACK.ZIP"));
  EXPECT_FALSE(con::is_zip_file(dir() + "/PLAIN.TVK"));
  EXPECT_FALSE(con::is_zip_file(dir()));
  struct Case {
    std::string path;
    bool into_pack;
    std::string inside;
  };
  const Case cases[] = {
      {dir() + "/PACK.ZIP/sub/deep/OWL.ANS", true, "sub/deep/OWL.ANS"},
      {dir() + "/PACK.ZIP/", true, ""},
      {dir() + "/PACK.ZIP", false, ""},  // the pack itself, not a path into it
      {dir() + "/PLAIN.TVK/x", false, ""},
      {dir() + "/missing/PACK.ZIP/x", false, ""},
  };
  for (const Case& c : cases) {
    con::PackPath p;
    EXPECT_EQ(con::split_pack_path(c.path, p), c.into_pack) << c.path;
    if (!c.into_pack) continue;
    EXPECT_EQ(p.zip, dir() + "/PACK.ZIP") << c.path;
    EXPECT_EQ(p.inside, c.inside) << c.path;
  }
}

TEST_F(ZipPack, DirectoriesListedAndEntriesRead) {
  const std::string zip = dir() + "/PACK.ZIP";
  std::vector<con::PackEntry> files;
  std::string error;
  ASSERT_TRUE(con::pack_files({zip, ""}, files, error)) << error;
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "LANTERN.ANS");
  EXPECT_EQ(files[0].size, 8);
  EXPECT_EQ(files[1].name, "a long lower name.ans");
  EXPECT_EQ(files[2].name, "sub");
  EXPECT_FALSE(files[2].file);
  // A directory named in another case.
  ASSERT_TRUE(con::pack_files({zip, "SUB/DEEP"}, files, error)) << error;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "OWL.ANS");

  std::shared_ptr<const std::string> data;
  ASSERT_TRUE(con::pack_entry_data({zip, "sub/deep/OWL.ANS"}, data, error)) << error;
  EXPECT_EQ(*data, "an owl\n");
  ASSERT_TRUE(con::pack_entry_data({zip, "a long lower name.ans"}, data, error)) << error;
  EXPECT_EQ(*data, "long one\n");

  EXPECT_FALSE(con::pack_files({zip, "nowhere"}, files, error));
  EXPECT_EQ(error, "PACK.ZIP: no such directory in the archive");
  EXPECT_FALSE(con::pack_entry_data({zip, "sub/GONE.ANS"}, data, error));
  EXPECT_EQ(error, "PACK.ZIP: no such entry in the archive");
}

TEST_F(ZipPack, DamagedEncryptedAndTooLargeSayWhy) {
  std::vector<con::PackEntry> files;
  std::shared_ptr<const std::string> data;
  std::string error;
  support::write_file(dir() + "/CUT.ZIP", support::read_file(dir() + "/PACK.ZIP").substr(0, 60));
  EXPECT_FALSE(con::pack_files({dir() + "/CUT.ZIP", ""}, files, error));
  EXPECT_EQ(error.rfind("CUT.ZIP: damaged archive", 0), 0u) << error;

  // 65 MB of zeros that pack into a few kilobytes.
  ASSERT_TRUE(support::write_zip(dir() + "/BOMB.ZIP",
                                 {{.path = "BOMB.ANS", .data = std::string(65u << 20, '\0')}}));
  EXPECT_FALSE(con::pack_entry_data({dir() + "/BOMB.ZIP", "BOMB.ANS"}, data, error));
  EXPECT_EQ(error, "BOMB.ZIP\\BOMB.ANS: entry larger than 64 MB, not read");

  if (!support::write_zip(dir() + "/LOCKED.ZIP", {{.path = "SECRET.ANS", .data = "secret\n"}},
                          true))
    GTEST_SKIP() << "this libarchive cannot write encrypted entries";
  EXPECT_FALSE(con::pack_entry_data({dir() + "/LOCKED.ZIP", "SECRET.ANS"}, data, error));
  EXPECT_EQ(error, "LOCKED.ZIP\\SECRET.ANS: encrypted entry, cannot be shown");
}

}  // namespace
