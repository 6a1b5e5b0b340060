// The window-size request for the 50-row mode, seen from the terminal's side of a pty: the
// test plays a terminal that grows when asked (or one that refuses), and the size it had must
// be asked back for when the 50 rows are left and when the program ends in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pty.h"

namespace fs = std::filesystem;

namespace {

const std::string kGrow = "\x1b[8;50;80t";
const std::string kBack = "\x1b[8;24;80t";
const std::string kF2 = "\x1bOQ";
const std::string kLeave = "\x1b[?1049l";  // the main screen again

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalResize, TheSizeAskedForFiftyRowsIsGivenBack) {
  const fs::path viewer = fs::path(TVK_BINARY_DIR) / "viewer" / "tvkview";
  if (!fs::exists(viewer)) GTEST_SKIP() << "tvkview not built";
  const fs::path dir = support::temp_dir("/tmp/tvk-resize.");
  ASSERT_FALSE(dir.empty());
  std::string tall;
  for (int i = 1; i <= 80; ++i) tall += "LINE " + std::to_string(i) + "\r\n";
  support::write_file(dir / "TALL.TVK", tall);
  const std::vector<std::string> env = {"TERM=xterm-256color", "COLORTERM=truecolor",
                                        "LANG=C.UTF-8"};

  // The list, 50 rows chosen, the file shown: the terminal is asked to grow.
  auto show_tall_file = [](bool grow) {
    std::vector<support::PtyKey> keys = {{"TALL.TVK", kF2, 0, 1500}, {"", "\r", 0, 500}};
    support::PtyKey answer{kGrow, "", 0, 300};
    if (grow) answer.columns = 80, answer.rows = 50;
    keys.push_back(answer);
    return keys;
  };

  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "a terminal that grows" : "a terminal that refuses");
    // Back to the list, then out behind the closing screen.
    std::vector<support::PtyKey> keys = show_tall_file(grow);
    keys.push_back({"", "\x1b", 0, 1500});
    support::PtyKey shrunk{grow ? kBack : "", "\x1b", 0, 1500};
    if (grow) shrunk.columns = 80, shrunk.rows = 24;
    keys.push_back(shrunk);
    keys.push_back({"", "\x1b", 0, 1500});
    const support::PtyRun run =
        support::run_on_pty({viewer.string(), dir.string()}, env, keys, 80, 24, 30);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(count(run.output, kGrow), 1u);
    EXPECT_EQ(count(run.output, kBack), grow ? 1u : 0u);
    EXPECT_GT(run.output.find(kBack), run.output.find(kGrow));
  }

  // Ended in the 50 rows: the way out asks for the size back.
  std::vector<support::PtyKey> keys = show_tall_file(true);
  keys.push_back({"", "\x03", 0, 1500});
  const support::PtyRun run =
      support::run_on_pty({viewer.string(), dir.string()}, env, keys, 80, 24, 30);
  EXPECT_EQ(run.status, 130);
  const std::size_t leave = run.output.find(kLeave, run.output.find(kGrow));
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(run.output.find(kBack, leave), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
