// tvkapp run as a program into a spool directory or one directory shared by several copies:
// unfinished files under .part, renamed once complete; names that are taken counted on; the
// time without a key bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;

const std::string kTvkapp = std::string(TVK_BINARY_DIR) + "/application/tvkapp";

// The writer's whole application, every yes/no answered N, an essay, then Esc on the menu.
std::string whole_application(const std::string& letters, const std::string& essay) {
  std::string keys = "Right Right Enter \"" + letters + "\" Enter \"Jo\" Enter ";
  for (int i = 0; i < 11; ++i) keys += "Enter ";
  keys += "\"n\" \"n\" \"n\" ";
  for (int i = 0; i < 6; ++i) keys += "Enter ";
  return keys + "\"" + essay + "\" Ctrl-Z Space Esc\n";
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class Spool : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kTvkapp.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";
    fs::create_directory(dir_.path / "spool");
  }
  // tvkapp with these keys and options, in the scratch directory; its exit status.
  int run(const std::string& keys, const std::string& options, const std::string& name = "k") {
    support::write_file(dir_.path / (name + ".keys"), keys);
    const std::string command = "cd '" + dir_.path.string() + "' && umask 022 && '" + kTvkapp +
                                "' --display=none --keys=" + name + ".keys " + options + " 2>" +
                                name + ".err";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string err(const std::string& name = "k") { return read_file(dir_.path / (name + ".err")); }
  support::ScratchDir dir_{"/tmp/tvkapp-spool."};
};

// Unfinished as NAME.part while typed (mode 0640), renamed once saved; the closing line and
// the last screen name the file in the spool.
TEST_F(Spool, AnApplicationIsPartUntilSavedThenRenamed) {
  const fs::path spool = dir_.path / "spool";
  const std::string during = (dir_.path / "during.txt").string();
  const std::string shown = (dir_.path / "shown.txt").string();
  std::string keys = whole_application("jd", "Hi");
  // A look at the spool while the essay is typed, and the send-to screen at its end.
  keys.replace(keys.find("\"Hi\""), 4, "\"Hi\" snap:" + during);
  keys.replace(keys.find("Space Esc"), 9, "snap:" + shown + " Space Esc");
  ASSERT_EQ(run(keys, "--spool=spool"), 0) << err();
  EXPECT_EQ(names_in(spool), std::set<std::string>{"jd-lit.app"});
  struct stat st {};
  ASSERT_EQ(stat((spool / "jd-lit.app").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(err(), "tvkapp: application saved to spool/jd-lit.app\n");
  EXPECT_NE(read_file(shown).find("Your application is saved as spool/jd-lit.app"),
            std::string::npos);
  EXPECT_NE(read_file(spool / "jd-lit.app").find("\xFE Essay \xFE"), std::string::npos);

  // Left in the essay (the keys run out): it stays unfinished, with all that was typed.
  std::string left = whole_application("jd", "Hi");
  left.resize(left.find(" Ctrl-Z"));
  EXPECT_EQ(run(left + "\n", "--spool=spool"), 3);
  EXPECT_EQ(names_in(spool), (std::set<std::string>{"jd-lit.app", "jd2-lit.app.part"}));
  EXPECT_EQ(err(),
            "key script ended\ntvkapp: application left incomplete in "
            "spool/jd2-lit.app.part\n");
  EXPECT_NE(read_file(spool / "jd2-lit.app.part").find("       Hi "), std::string::npos);
}

// Whatever holds a name in the spool, finished or not, a file or a link, is passed over.
TEST_F(Spool, TakenNamesArePassedOver) {
  const fs::path spool = dir_.path / "spool";
  support::write_file(dir_.path / "precious", "keep\n");
  support::write_file(spool / "jd-lit.app", "first\n");
  fs::create_symlink(dir_.path / "precious", spool / "jd2-lit.app.part");
  fs::create_hard_link(dir_.path / "precious", spool / "jd3-lit.app");
  ASSERT_EQ(run(whole_application("jd", "Hi"), "--spool=spool"), 0) << err();
  EXPECT_EQ(names_in(spool), (std::set<std::string>{"jd-lit.app", "jd2-lit.app.part", "jd3-lit.app",
                                                    "jd4-lit.app"}));
  EXPECT_EQ(read_file(dir_.path / "precious"), "keep\n");
  EXPECT_EQ(read_file(spool / "jd-lit.app"), "first\n");
}

// Copies of tvkapp started together with the same letters and role, in one directory and in
// one spool: every application gets a file of its own, whole.
TEST_F(Spool, ManyFinishingAtOnceGetAFileEach) {
  constexpr int kCopies = 8;
  for (const char* options : {"", "--spool=spool"}) {
    SCOPED_TRACE(options[0] ? options : "current directory");
    const fs::path where = options[0] ? dir_.path / "spool" : dir_.path / "here";
    fs::create_directory(dir_.path / "here");
    const std::string keys = whole_application("jd", "Let me in");
    support::write_file(dir_.path / "same.keys", keys);
    std::vector<pid_t> copies;
    for (int i = 0; i < kCopies; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        const std::string keys_at = (dir_.path / "same.keys").string();
        if (chdir(options[0] ? dir_.path.c_str() : where.c_str()) != 0) _exit(99);
        execl(kTvkapp.c_str(), "tvkapp", "--display=none", ("--keys=" + keys_at).c_str(),
              options[0] ? options : nullptr, nullptr);
        _exit(98);
      }
      copies.push_back(pid);
    }
    for (pid_t pid : copies) {
      int st = 0;
      ASSERT_EQ(waitpid(pid, &st, 0), pid);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::set<std::string> want{"jd-lit.app"};
    for (int i = 2; i <= kCopies; ++i) want.insert("jd" + std::to_string(i) + "-lit.app");
    EXPECT_EQ(names_in(where), want);
    const std::string first = read_file(where / "jd-lit.app");
    EXPECT_NE(first.find("       Let me in"), std::string::npos);
    for (const std::string& name : want) EXPECT_EQ(read_file(where / name), first) << name;
  }
}

// --idle: a notice on the last row a minute before; then the application is closed as it
// stands (the answer being typed in it), the program ends with 4 and says why.
TEST_F(Spool, IdleNoticeThenTheEnd) {
  const std::string notice = (dir_.path / "notice.txt").string();
  const std::string gone = (dir_.path / "gone.txt").string();
  // A pause of 4:30 (the notice), a key (it goes), then nothing more for 5 minutes.
  const std::string keys = "Right Right Enter \"jd\" Enter \"Jo\" wait:270000 snap:" + notice +
                           " Enter wait:1000 snap:" + gone + " \"Ze\" wait:400000 \"d\"\n";
  EXPECT_EQ(run(keys, "--spool=spool --idle=5"), 4);
  EXPECT_EQ(err(),
            "tvkapp: application left incomplete in spool/jd-lit.app.part (no key for 5 "
            "minutes)\n");
  const std::string file = read_file(dir_.path / "spool" / "jd-lit.app.part");
  EXPECT_TRUE(file.ends_with("Real Name           : Jo\r\nHandle              : Ze")) << file;
  const std::string with = read_file(notice);
  EXPECT_NE(with.find("this application closes in a minute"), std::string::npos) << with;
  EXPECT_EQ(read_file(gone).find("closes in"), std::string::npos);

  // On the menu, with nothing open: the program ends all the same.
  EXPECT_EQ(run("wait:100000 Right\n", "--idle=1"), 4);
  EXPECT_EQ(err(), "tvkapp: ended: no key for 1 minute\n");

  // A board's drop file gives the session 2 minutes in all, keys or not.
  support::write_file(dir_.path / "DOOR32.SYS", "0\n0\n38400\nBBS\n1\nJane\nQuill\n20\n2\n1\n1\n");
  EXPECT_EQ(run("wait:70000 Right wait:70000 Left\n", "--dropfile=DOOR32.SYS"), 4);
  EXPECT_EQ(err(), "tvkapp: ended: the session's 2 minutes ran out\n");
}

TEST_F(Spool, OptionsThatAreRefused) {
  EXPECT_EQ(run("Esc\n", "--spool=nowhere"), 2);
  EXPECT_NE(err().find("nowhere"), std::string::npos);
  for (const char* idle : {"--idle=0", "--idle=x", "--idle=", "--idle=99999"}) {
    EXPECT_EQ(run("Esc\n", idle), 2) << idle;
    EXPECT_NE(err().find("--idle"), std::string::npos) << idle;
  }
}

}  // namespace
