// tvkapp's settings file, which says where applications go: where it is looked for, in order,
// the first one found loaded, and what is read from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "application/closing_screens.h"
#include "application/settings_places.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Checks the settings lookup in two stages: settings_file_paths turns a set of places into an
// ordered list of candidates, and load_send_to_settings fills the global app::send_to_settings
// from that list and returns the path it used. The fixture makes an empty scratch directory the
// current one, so a relative path such as bin/tvkapp.ini resolves inside it. The path table only
// compares strings and runs without the fixture.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once apart; tests within one process share
    // the name, hence the removal first.
    dir_ = fs::path(testing::TempDir()) / ("tvkapp-settings-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Step out of the scratch directory before it is deleted.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    // The global outlives the test, so a loaded board name would otherwise reach the next one.
    app::send_to_settings = {};
  }
  fs::path dir_, old_cwd_;
};

// In the first case backslashes become slashes, and ../etc/tvkapp.ini is resolved against the
// program's directory /opt/tvk/bin, giving /opt/tvk/etc/tvkapp.ini.
TEST(SettingsPlaces, BesideTheProgramThenTheUsersThenTheInstalledOne) {
  const struct {
    app::SettingsPlaces places;
    std::vector<std::string> paths;
  } cases[] = {
      {{"\\opt\\tvk\\bin\\tvkapp", "/cfg", "/home/me", "../etc/tvkapp.ini"},
       {"/opt/tvk/bin/tvkapp.ini", "/cfg/tvkapp/tvkapp.ini", "/opt/tvk/etc/tvkapp.ini"}},
      {{"/usr/bin/tvkapp", "", "/home/me", "/etc/tvkapp.ini"},
       {"/usr/bin/tvkapp.ini", "/home/me/.config/tvkapp/tvkapp.ini", "/etc/tvkapp.ini"}},
      // A relative $XDG_CONFIG_HOME is not valid; without a home there is no user's file.
      {{"/usr/bin/tvkapp", "cfg", "/home/me", ""},
       {"/usr/bin/tvkapp.ini", "/home/me/.config/tvkapp/tvkapp.ini"}},
      {{"/usr/bin/tvkapp", "", "", "/etc/tvkapp.ini"}, {"/usr/bin/tvkapp.ini", "/etc/tvkapp.ini"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::settings_file_paths(c.places), c.paths) << c.places.program_file;
  }
}

// The first file that opens wins; the current directory's is never read.
TEST_F(SettingsFile, FirstThatOpensIsLoadedNeverTheCurrentDirectorys) {
  // A decoy with its own board name, so reading it by mistake would show.
  support::write_file(dir_ / "tvkapp.ini", "board = current\n");
  fs::create_directories(dir_ / "cfg" / "tvkapp");
  fs::create_directories(dir_ / "etc");
  const app::SettingsPlaces places{(dir_ / "bin" / "tvkapp").string(), (dir_ / "cfg").string(), "",
                                   "../etc/tvkapp.ini"};
  const fs::path beside = dir_ / "bin" / "tvkapp.ini";
  const fs::path users = dir_ / "cfg" / "tvkapp" / "tvkapp.ini";
  const fs::path installed = dir_ / "etc" / "tvkapp.ini";
  support::write_file(beside, "board = beside\n");
  support::write_file(users, "board = user's\n");
  support::write_file(installed, "board = installed\n");
  // Each pass deletes the file just found, so the next candidate must win; the pairs have to stay
  // in search order.
  for (const auto& [board, found] : {std::pair{"beside", beside}, std::pair{"user's", users},
                                     std::pair{"installed", installed}}) {
    EXPECT_EQ(app::load_send_to_settings(app::settings_file_paths(places)), found.string());
    EXPECT_STREQ(app::send_to_settings.board, board);
    fs::remove(found);
  }
  // Only the decoy is left now. The board must also be emptied, since the last pass set it to
  // "installed".
  EXPECT_EQ(app::load_send_to_settings(app::settings_file_paths(places)), "");
  EXPECT_STREQ(app::send_to_settings.board, "");
}

TEST_F(SettingsFile, ReadsNamedValuesAndSkipsTheRest) {
  support::write_file(dir_ / "bin" / "tvkapp.ini",
                      "; where applications go\r\n"
                      "# another comment = not a value\r\n"
                      "  BOARD =   Cinder Vault  \r\n"
                      "phone=1-416-555-0173\r\n"
                      "colour = red\r\n"
                      "no equals sign here\r\n"
                      "Username = tavolk\tapply\r\n"
                      "password = " +
                          std::string(40, 'p') + "\r\n");
  app::SendToSettings s;
  ASSERT_TRUE(app::read_send_to_settings("bin/tvkapp.ini", s));
  EXPECT_STREQ(s.board, "Cinder Vault");
  EXPECT_STREQ(s.phone, "1-416-555-0173");
  EXPECT_STREQ(s.username, "tavolkapply");  // control characters are dropped
  // Forty characters were written and the first 20 are kept.
  EXPECT_EQ(std::string(s.password), std::string(20, 'p'));

  // A failed read must also clear what the earlier read left in s.
  EXPECT_FALSE(app::read_send_to_settings("bin/missing.ini", s));
  EXPECT_STREQ(s.board, "");
  EXPECT_STREQ(s.password, "");
}

TEST_F(SettingsFile, TheShippedFileHoldsEveryValue) {
  app::SendToSettings s;
  const std::string path = std::string(TVK_SOURCE_DIR) + "/application/tvkapp.ini";
  ASSERT_TRUE(app::read_send_to_settings(path.c_str(), s));
  // Only presence is checked, so the shipped values can change freely.
  EXPECT_GT(std::strlen(s.board), 0u);
  EXPECT_GT(std::strlen(s.phone), 0u);
  EXPECT_GT(std::strlen(s.username), 0u);
  EXPECT_GT(std::strlen(s.password), 0u);
}

}  // namespace
