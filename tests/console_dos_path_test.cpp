#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/dos_file.h"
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
  void TearDown() override {
    con::dos_path_reset();
    fs::remove_all(root_);
  }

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

  // Every name the directory search lists opens the file it was listed for, and the same
  // name typed in lower case opens it too unless that is the exact host name of another
  // entry. Each regular file holds its own host name, so the names read back must be every
  // file's exactly once.
  void expect_listed_names_open_their_files(const fs::path& dir) const {
    std::multiset<std::string> files;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      names.insert(name);
      if (e.is_regular_file() && name[0] != '.') files.insert(name);
    }
    const std::string dos_dir = dos_path(dir) + "\\";
    auto first_line = [&](const std::string& name) {
      con::DosFile* f = con::dos_fopen((dos_dir + name).c_str(), "r");
      char line[300] = {};
      if (f != nullptr) {
        con::dos_fgets(line, sizeof line, f);
        con::dos_fclose(f);
      }
      return std::string(line);
    };
    std::multiset<std::string> opened;
    con::ffblk blk{};
    for (int rc = con::findfirst((dos_dir + "*.*").c_str(), &blk, con::FA_NORMAL); rc == 0;
         rc = con::findnext(&blk)) {
      const std::string listed = blk.ff_name;
      const std::string shown = first_line(listed);
      opened.insert(shown);
      std::string lower = listed;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == listed || names.count(lower) == 0) {
        EXPECT_EQ(first_line(lower), shown) << lower;
      }
    }
    EXPECT_EQ(opened, files);
  }

  // Makes the entries of a table case: "d:NAME" a directory, "p:NAME" a pipe, any other a
  // file holding its own name.
  void make_entries(const fs::path& dir, const std::vector<std::string>& entries) const {
    fs::create_directories(dir);
    for (const std::string& e : entries) {
      if (e.rfind("d:", 0) == 0) {
        fs::create_directory(dir / e.substr(2));
      } else if (e.rfind("p:", 0) == 0) {
        ASSERT_EQ(mkfifo((dir / e.substr(2)).c_str(), 0600), 0);
      } else {
        support::write_file(dir / e, e);
      }
    }
  }

  static std::string dos_path(const fs::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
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
  file("d/alongn~1.ans");  // fits: it keeps its name, and the aliases go round it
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
      {"a long name.ans", "ALONGN~2.ANS"},
      {"a long name2.ans", "ALONGN~3.ANS"},
      {"alongn~1.ans", "ALONGN~1.ANS"},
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

// A name that already fits 8.3 keeps it, and an alias never takes the name of anything in the
// directory, in any case: otherwise the alias would open that other entry.
TEST_F(DosPathTest, AliasesGoRoundEveryNameOfTheDirectory) {
  const struct {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::pair<std::string, std::string>> listed;  // host name, 8.3 name
  } cases[] = {
      {"a real file with the alias's name",
       {"COOL ART.TVK", "COOLAR~1.TVK"},
       {{"COOL ART.TVK", "COOLAR~2.TVK"}, {"COOLAR~1.TVK", "COOLAR~1.TVK"}}},
      {"the same in lower case",
       {"COOL ART.TVK", "coolar~1.tvk"},
       {{"COOL ART.TVK", "COOLAR~2.TVK"}, {"coolar~1.tvk", "COOLAR~1.TVK"}}},
      {"a directory with the alias's name",
       {"COOL ART.TVK", "d:COOLAR~1.TVK"},
       {{"COOL ART.TVK", "COOLAR~2.TVK"}}},
      {"a directory with the alias's name in lower case",
       {"COOL ART.TVK", "d:coolar~1.tvk"},
       {{"COOL ART.TVK", "COOLAR~2.TVK"}}},
      {"a directory with the upper-case form of a file's name",
       {"art", "d:ART"},
       {{"art", "ART~1"}}},
      {"a pipe with the upper-case form of a file's name",
       {"pipe.tvk", "p:PIPE.TVK"},
       {{"pipe.tvk", "PIPE~1.TVK"}}},
      {"names that differ only in case",
       {"readme.txt", "Readme.txt", "README.TXT"},
       {{"README.TXT", "README.TXT"},
        {"Readme.txt", "README~1.TXT"},
        {"readme.txt", "README~2.TXT"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "case" + std::to_string(n++);
    make_entries(root_ / dir, c.entries);
    EXPECT_EQ(listing(dir), c.listed);
    expect_listed_names_open_their_files(root_ / dir);
  }
}

// The names of a directory are kept between lookups; a change of the directory is seen,
// also one that turns a file into a directory under the same name.
TEST_F(DosPathTest, KeptNamesFollowAFileTurnedIntoADirectory) {
  make_entries(root_ / "d", {"a long name.ans", "a long name2.ans", "a long name3.ans"});
  const std::string dir = dos_path(root_ / "d") + "\\";
  EXPECT_EQ(con::host_path((dir + "ALONGN~2.ANS").c_str()),
            (root_ / "d/a long name2.ans").string());
  fs::remove(root_ / "d/a long name.ans");
  fs::create_directory(root_ / "d/a long name.ans");
  EXPECT_EQ(con::host_path((dir + "ALONGN~2.ANS").c_str()),
            (root_ / "d/a long name2.ans").string());
  expect_listed_names_open_their_files(root_ / "d");
  fs::remove(root_ / "d/a long name.ans");
  expect_listed_names_open_their_files(root_ / "d");
}

// On a host file system that ignores case, a listed name exists there as typed whenever it
// is the name of another file in another case; the listing must never give such a name to a
// different file. Runs on a FAT image mounted through FUSE where the machine allows it.
TEST_F(DosPathTest, ListedNamesOpenTheirFilesOnAFatDisk) {
  const fs::path image = root_ / "fat.img";
  const fs::path mount = root_ / "fat";
  fs::create_directory(mount);
  const std::string make = "truncate -s 4M '" + image.string() + "' && mkfs.vfat '" +
                           image.string() + "' >/dev/null 2>&1 && fusefat -o rw+ '" +
                           image.string() + "' '" + mount.string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no FAT image could be mounted";
  struct Unmount {
    std::string mount;
    ~Unmount() { std::system(("fusermount -u '" + mount + "' 2>/dev/null").c_str()); }
  } unmount{mount.string()};
  make_entries(mount / "art", {"COOL ART.TVK", "coolar~1.tvk", "a long name.ans", "alongn~1.ans",
                               "Picture.tvk", "d:Cool Arts.tvk"});
  EXPECT_EQ(listing("fat/art"),
            (std::vector<std::pair<std::string, std::string>>{{"COOL ART.TVK", "COOLAR~2.TVK"},
                                                              {"Picture.tvk", "PICTURE.TVK"},
                                                              {"a long name.ans", "ALONGN~2.ANS"},
                                                              {"alongn~1.ans", "ALONGN~1.ANS"},
                                                              {"coolar~1.tvk", "COOLAR~1.TVK"}}));
  expect_listed_names_open_their_files(mount / "art");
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
