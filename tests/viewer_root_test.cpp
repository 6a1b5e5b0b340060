// tvkview --root=DIR run as a program: paths on the command line, typed at F6, reached
// through links or zip packs stay inside DIR; one that leads outside is not found.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/zip.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;

const std::string kTvkview = std::string(TVK_BINARY_DIR) + "/viewer/tvkview";

class Root : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kTvkview.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkview is not built";
    const fs::path& d = dir_.path;
    fs::create_directories(d / "root/sub");
    fs::create_directories(d / "outside");
    support::write_file(d / "root/INSIDE.TVK", "\x1b[1;33mInside\r\n");
    support::write_file(d / "outside/SECRET.TVK", "\x1b[1;31mSecret\r\n");
    fs::create_symlink(d / "outside/SECRET.TVK", d / "root/LINK.TVK");
    fs::create_symlink(d / "outside", d / "root/AWAY");
    ASSERT_TRUE(support::write_zip(d / "outside/FAR.ZIP", {{"X.TVK", "far\r\n"}}));
    ASSERT_TRUE(support::write_zip(d / "root/NEAR.ZIP", {{"X.TVK", "near\r\n"}}));
    fs::create_symlink(d / "outside/FAR.ZIP", d / "root/FARLINK.ZIP");
  }
  // tvkview's status with these arguments, from the scratch directory.
  int run(const std::string& args) {
    const std::string command =
        "cd '" + dir_.path.string() + "' && '" + kTvkview + "' --root=root " + args + " >out 2>err";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string err() { return read_file(dir_.path / "err"); }
  support::ScratchDir dir_{"/tmp/tvkview-root."};
};

TEST_F(Root, PathsOnTheCommandLine) {
  const struct {
    const char* path;
    bool found;
  } cases[] = {
      {"root/INSIDE.TVK", true},
      {"root/sub/../INSIDE.TVK", true},
      {"root/NEAR.ZIP/X.TVK", true},
      {"outside/SECRET.TVK", false},
      {"root/../outside/SECRET.TVK", false},
      {"root\\\\..\\\\outside\\\\SECRET.TVK", false},
      {"/etc/passwd", false},
      {"root/LINK.TVK", false},           // a link out of the root
      {"root/AWAY/SECRET.TVK", false},    // through a linked directory
      {"root/FARLINK.ZIP/X.TVK", false},  // a linked pack outside
      {"outside/FAR.ZIP/X.TVK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(run(std::string("--export=") + (dir_.path / "x.ans").string() + " '" + c.path + "'"),
              c.found ? 0 : 2)
        << err();
    if (!c.found) {
      EXPECT_NE(err().find("No such file or directory"), std::string::npos) << err();
    }
  }
  EXPECT_EQ(run("'--display=none' --keys=/dev/null /"), 2);
  EXPECT_EQ(run("--display=none --keys=/dev/null --root=/nowhere"), 2);
  EXPECT_NE(err().find("--root needs a directory"), std::string::npos) << err();
}

// The list starts in the root; F6 to a directory outside it (by "..", an absolute path or a
// linked directory) lists nothing.
TEST_F(Root, TheListAndF6) {
  const std::string at_start = (dir_.path / "start.txt").string();
  const struct { const char* typed; } cases[] = {{"..\\\\outside\\\\"}, {"AWAY\\\\"}, {"/tmp/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string after = (dir_.path / "after.txt").string();
    support::write_file(dir_.path / "keys", "wait:500 snap:" + at_start + " F6 \"" +
                                                std::string(c.typed) +
                                                "\" Enter wait:500 snap:" + after + " Esc\n");
    EXPECT_EQ(run("--display=none --keys=keys"), 0) << err();
    EXPECT_NE(read_file(at_start).find("INSIDE.TVK"), std::string::npos);
    EXPECT_EQ(read_file(after).find("SECRET.TVK"), std::string::npos) << read_file(after);
  }
}

}  // namespace
