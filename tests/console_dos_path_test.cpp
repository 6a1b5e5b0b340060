#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/dos_path.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class DosPathTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = support::temp_dir("/tmp/dos_path_test.");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { fs::remove_all(root_); }

  void file(const std::string& name, std::size_t size = 0) const {
    fs::create_directories((root_ / name).parent_path());
    support::write_file(root_ / name, std::string(size, 'x'));
  }

  // The root as a DOS path: drive letter, backslashes.
  std::string dos_root() const {
    std::string s = "C:" + root_.string();
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }

  std::vector<std::pair<std::string, std::string>> listing(const std::string& dir) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const con::DirEntry83& e : con::dir_entries83((root_ / dir).string())) {
      out.emplace_back(e.host_name, e.name83);
    }
    return out;
  }

  fs::path root_;
};

TEST_F(DosPathTest, ComponentsMatchExactlyThenIgnoringCaseThenBy83Name) {
  file("Art/Picture.tvk");
  file("Art/a long name.ans");
  file("Art/x.txt");
  file("Art/X.TXT");
  file("Art/Y.txt");
  file("Art/Y.TXT");
  file("Long Directory Name/inner.ans");
  const std::string r = root_.string();
  const std::pair<std::string, std::string> cases[] = {
      {"\\ART\\PICTURE.TVK", "/Art/Picture.tvk"},
      {"/art/picture.TVK", "/Art/Picture.tvk"},
      {"\\ART\\ALONGN~1.ANS", "/Art/a long name.ans"},
      {"\\ART\\alongn~1.ans", "/Art/a long name.ans"},
      {"\\ART\\x.txt", "/Art/x.txt"},  // an exact match wins over one ignoring case
      {"\\ART\\X.TXT", "/Art/X.TXT"},
      {"\\ART\\y.Txt", "/Art/Y.TXT"},  // of names differing in case, the first in byte order
      {"\\LONGDI~1\\INNER.ANS", "/Long Directory Name/inner.ans"},
      {"\\ART\\NEW.TXT", "/Art/NEW.TXT"},  // a file yet to be made keeps its typed name
      {"\\NOPE\\Sub\\F.TXT", "/NOPE/Sub/F.TXT"},
      {"\\\\ART\\\\PICTURE.TVK", "/Art/Picture.tvk"},  // doubled separators
      {"\\ART\\", "/Art/"},
  };
  for (const auto& [dos, host] : cases) {
    SCOPED_TRACE(dos);
    EXPECT_EQ(con::host_path((dos_root() + dos).c_str()), r + host);
    EXPECT_EQ(con::host_path((root_.string() + dos).c_str()), r + host);  // no drive letter
  }
}

TEST_F(DosPathTest, RelativePathsAndTheHomeDirectory) {
  file("Art/Picture.tvk");
  fs::path old_cwd = fs::current_path();
  const char* old_home = std::getenv("HOME");
  std::string saved_home = old_home != nullptr ? old_home : "";
  ASSERT_EQ(chdir(root_.c_str()), 0);
  setenv("HOME", (root_ / "Art").c_str(), 1);
  const std::pair<const char*, std::string> cases[] = {
      {"ART\\PICTURE.TVK", "Art/Picture.tvk"},
      {"D:ART\\PICTURE.TVK", "Art/Picture.tvk"},
      {".\\art\\..\\ART\\picture.tvk", "./Art/../Art/Picture.tvk"},
      {"PICTURE.TVK", "PICTURE.TVK"},  // not in the current directory
      {"~\\PICTURE.TVK", (root_ / "Art/Picture.tvk").string()},
      {"~/picture.tvk", (root_ / "Art/Picture.tvk").string()},
      {"~", (root_ / "Art").string()},
      {"", ""},
  };
  for (const auto& [dos, host] : cases) {
    SCOPED_TRACE(dos);
    EXPECT_EQ(con::host_path(dos), host);
  }
  EXPECT_EQ(chdir(old_cwd.c_str()), 0);
  if (old_home != nullptr) setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(DosPathTest, ListingGivesRegularFilesIn83NamesInByteOrder) {
  file("d/README");
  file("d/readme.txt", 12);
  file("d/PICTURE.TVK");
  file("d/Picture.tvk");  // upper case form taken by the name before it
  file("d/picture.tvk");
  file("d/a long name.ans");
  file("d/a long name2.ans");
  file("d/alongn~1.ans");  // fits, but its name is already an alias
  file("d/archive.tar.gz");
  file("d/toolongname.text");
  file("d/noext.");
  file("d/+++.txt");  // no valid character in the base
  file("d/.hidden");
  fs::create_directory(root_ / "d/subdir");
  fs::create_directory(root_ / "d/SUB.DIR");
  ASSERT_EQ(mkfifo((root_ / "d/pipe").c_str(), 0600), 0);
  fs::create_symlink(root_ / "d/readme.txt", root_ / "d/link.txt");
  fs::create_symlink(root_ / "d/gone", root_ / "d/dangling");
  fs::create_symlink(root_ / "d/subdir", root_ / "d/dirlink");

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"+++.txt", "~1.TXT"},
      {"PICTURE.TVK", "PICTURE.TVK"},
      {"Picture.tvk", "PICTUR~1.TVK"},
      {"README", "README"},
      {"a long name.ans", "ALONGN~1.ANS"},
      {"a long name2.ans", "ALONGN~2.ANS"},
      {"alongn~1.ans", "ALONGN~3.ANS"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"link.txt", "LINK.TXT"},
      {"noext.", "NOEXT~1"},
      {"picture.tvk", "PICTUR~2.TVK"},
      {"readme.txt", "README.TXT"},
      {"toolongname.text", "TOOLON~1.TEX"},
  };
  EXPECT_EQ(listing("d"), expected);

  std::vector<con::DirEntry83> entries = con::dir_entries83((root_ / "d").string());
  ASSERT_EQ(entries.size(), expected.size());
  EXPECT_EQ(entries[8].size, 12);  // a link counts with the size of its file
  EXPECT_EQ(entries[11].size, 12);

  // Every alias opens the file it stands for.
  for (const auto& [host, name83] : expected) {
    EXPECT_EQ(con::host_path((root_.string() + "\\D\\" + name83).c_str()),
              (root_ / "d" / host).string());
  }
}

TEST_F(DosPathTest, AliasesFollowChangesOfTheDirectory) {
  file("d/a long name.ans");
  const std::string dir = root_.string() + "\\D\\";
  EXPECT_EQ(con::host_path((dir + "ALONGN~1.ANS").c_str()), (root_ / "d/a long name.ans").string());
  // A new name that sorts first takes the alias over; a mapping kept from before would
  // still open the old file.
  file("d/a long n.ansx");
  EXPECT_EQ(con::host_path((dir + "ALONGN~1.ANS").c_str()), (root_ / "d/a long n.ansx").string());
  EXPECT_EQ(con::host_path((dir + "ALONGN~2.ANS").c_str()), (root_ / "d/a long name.ans").string());
}

TEST_F(DosPathTest, AliasNumbersPastNineShortenTheBase) {
  for (int i = 1; i <= 11; ++i) file("many/longfilename_" + std::to_string(100 + i) + ".txt");
  std::vector<std::pair<std::string, std::string>> got = listing("many");
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[0].second, "LONGFI~1.TXT");
  EXPECT_EQ(got[8].second, "LONGFI~9.TXT");
  EXPECT_EQ(got[9].second, "LONGF~10.TXT");
  EXPECT_EQ(got[10].second, "LONGF~11.TXT");
}

TEST(DosMaskTest, StarAndQuestionMarkFollowTheFcbRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.TVK", "PIC.TVK", true},
      {"*.tvk", "PIC.TVK", true},
      {"*.TVK", "pic.tvk", true},
      {"*.TVK", "PIC.TV", false},
      {"*.TVK", "TVK", false},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"?????.TXT", "READ.TXT", true},
      {"????.TXT", "READM.TXT", false},
      {"R*E.TXT", "RX.TXT", true},
      {"PIC?.TVK", "PIC1.TVK", true},
      {"A*.*", "B.TXT", false},
      {"*.T?K", "X.TVK", true},
      {"*.T?K", "X.T", false},
      {"*.?", "X", true},
      {"PIC.TVK", "PIC.TVK", true},
      {"PIC.TVK", "PIC2.TVK", false},
      {"", "PIC.TVK", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(con::dos_mask_match(c.mask, c.name), c.match) << c.mask << " " << c.name;
  }
}

TEST_F(DosPathTest, FindFirstAndNextWalkTheMatchesOfOneSearch) {
  file("Art/b.tvk", 300);
  file("Art/A.TVK", 10);
  file("Art/notes.txt");
  file("Art/A very long title.tvk", 7);
  fs::create_directory(root_ / "Art/dir.tvk");

  std::vector<std::pair<std::string, long>> got;
  con::ffblk blk{};
  for (int rc = con::findfirst((dos_root() + "\\ART\\*.TVK").c_str(), &blk, con::FA_NORMAL);
       rc == 0; rc = con::findnext(&blk)) {
    got.emplace_back(blk.ff_name, blk.ff_fsize);
  }
  const std::vector<std::pair<std::string, long>> expected = {
      {"AVERYL~1.TVK", 7}, {"A.TVK", 10}, {"B.TVK", 300}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(con::findnext(&blk), -1);

  con::ffblk none{};
  EXPECT_EQ(con::findfirst((dos_root() + "\\ART\\*.ANS").c_str(), &none, 0), -1);
  EXPECT_EQ(con::findfirst((dos_root() + "\\MISSING\\*.*").c_str(), &none, 0), -1);

  // Two searches at once keep apart; the current directory serves a mask without one.
  fs::path old_cwd = fs::current_path();
  ASSERT_EQ(chdir((root_ / "Art").c_str()), 0);
  con::ffblk one{};
  con::ffblk two{};
  ASSERT_EQ(con::findfirst("*.TXT", &one, 0), 0);
  ASSERT_EQ(con::findfirst("C:*.tvk", &two, 0), 0);
  EXPECT_STREQ(one.ff_name, "NOTES.TXT");
  EXPECT_STREQ(two.ff_name, "AVERYL~1.TVK");
  EXPECT_EQ(con::findnext(&one), -1);
  ASSERT_EQ(con::findnext(&two), 0);
  EXPECT_STREQ(two.ff_name, "A.TVK");
  EXPECT_EQ(chdir(old_cwd.c_str()), 0);
}

}  // namespace
