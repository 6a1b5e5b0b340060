// tvkview's settings file: each key's values and the messages naming the file and line, the
// places it is found in, and the command line winning over it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/charset.h"
#include "console/command_line.h"
#include "tests/support/files.h"
#include "tests/support/sauce.h"
#include "viewer/command_line.h"
#include "viewer/ice_colours.h"
#include "viewer/picture_display.h"
#include "viewer/settings_file.h"

namespace {

namespace fs = std::filesystem;

void reset_settings() {
  view::reading_setting = {};
  view::ice_setting = {};
  view::viewer_settings = {};
  con::platform_options = {};
}

TEST(ViewerSettingsFile, EachKeyAndItsValues) {
  reset_settings();
  std::string error;
  ASSERT_TRUE(view::apply_settings_text(
      "# my defaults\n\n; another comment\n  as-drawn = on\r\nice=auto\ncharset = cp437\n"
      "mask = ans\n",
      "/u/tvkview.ini", view::tvkview_program, error))
      << error;
  EXPECT_TRUE(view::reading_setting.as_drawn);
  EXPECT_EQ(view::ice_setting.ice, view::IceColours::automatic);
  EXPECT_EQ(con::platform_options.charset, con::Charset::cp437);
  EXPECT_EQ(view::viewer_settings.mask, "*.ANS");
  ASSERT_TRUE(
      view::apply_settings_text("as-drawn=off\nmask=*.*\n", "f", view::tvkview_program, error));
  EXPECT_FALSE(view::reading_setting.as_drawn);
  EXPECT_EQ(view::viewer_settings.mask, "*.*");
  reset_settings();
}

TEST(ViewerSettingsFile, AnUnknownKeyOrBadValueNamesTheFileAndLine) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"ice=on\ncolour=red\n", "/u/tvkview.ini:2: unknown setting 'colour'"},
      {"\n\nas-drawn=yes\n", "/u/tvkview.ini:3: as-drawn takes on or off, not 'yes'"},
      {"ice=sometimes\n", "/u/tvkview.ini:1: --ice takes off, on or auto, not 'sometimes'"},
      {"charset=ebcdic\n", "/u/tvkview.ini:1: --charset takes"},
      {"mask=*.ANSI\n", "/u/tvkview.ini:1: mask takes *. and up to three letters, not '*.ANSI'"},
      {"mask=A/B\n", "/u/tvkview.ini:1: mask takes"},
      {"as-drawn\n", "/u/tvkview.ini:1: not a setting: 'as-drawn'"},
  };
  for (const Case& c : cases) {
    reset_settings();
    std::string error;
    EXPECT_FALSE(view::apply_settings_text(c.text, "/u/tvkview.ini", view::tvkview_program, error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  reset_settings();
}

// tvkview run with a settings directory of its own; its status, standard error in err.
int run_tvkview(const fs::path& config, const std::string& args, std::string& err) {
  const fs::path err_file = config / "stderr";
  const std::string command = "XDG_CONFIG_HOME=" + config.string() +
                              " " TVK_BINARY_DIR "/viewer/tvkview " + args + " 2>" +
                              err_file.string();
  const int status = std::system(command.c_str());
  err = support::read_file(err_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ViewerSettingsFile, TheUsersFileGivesDefaultsTheCommandLineWins) {
  if (!fs::exists(TVK_BINARY_DIR "/viewer/tvkview")) GTEST_SKIP() << "tvkview not built";
  const fs::path dir = support::temp_dir("/tmp/viewer_settings_file_test.");
  ASSERT_FALSE(dir.empty());
  fs::create_directories(dir / "tvkview");
  // 100 columns by SAUCE: one row as drawn, two in the classic reading.
  support::SauceFields f;
  f.data_type = 1;
  f.file_type = 1;
  f.width = 100;
  support::write_file(dir / "WIDE.ANS", std::string(100, 'x') + "\x1a" + support::sauce_bytes(f));
  const std::string export_args =
      "--export=" + (dir / "out.ans").string() + " " + (dir / "WIDE.ANS").string();
  auto rows = [&] {
    const std::string out = support::read_file(dir / "out.ans");
    return std::count(out.begin(), out.end(), '\n');
  };
  std::string err;

  ASSERT_EQ(run_tvkview(dir, export_args, err), 0) << err;  // no settings file: classic
  EXPECT_EQ(rows(), 2);
  support::write_file(dir / "tvkview" / "tvkview.ini", "# defaults\nas-drawn = on\n");
  ASSERT_EQ(run_tvkview(dir, export_args, err), 0) << err;
  EXPECT_EQ(rows(), 1);
  ASSERT_EQ(run_tvkview(dir, "--classic " + export_args, err), 0) << err;
  EXPECT_EQ(rows(), 2);

  support::write_file(dir / "tvkview" / "tvkview.ini", "as-drawn = on\nspeed = 5\n");
  EXPECT_EQ(run_tvkview(dir, export_args, err), 2);
  EXPECT_EQ(err, "tvkview: " + (dir / "tvkview" / "tvkview.ini").string() +
                     ":2: unknown setting 'speed' (as-drawn, ice, charset and mask are known)\n");
  fs::remove_all(dir);
}

}  // namespace
