// DOOR32.SYS read: the eleven lines, the ones that are short or not numbers, and what
// --dropfile makes of a good one.
#include <gtest/gtest.h>

#include <string>

#include "application/drop_file.h"
#include "application/time_limits.h"
#include "console/command_line.h"
#include "tests/support/files.h"

namespace {

std::string door32(const std::string& comm, const std::string& minutes, const std::string& emu,
                   const char* end = "\r\n") {
  const std::string lines[] = {
      comm, "0", "38400", "Mystic BBS 1.12", "42", "Jane Doe", "Quill", "20", minutes, emu, "3"};
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

TEST(DropFile, TheElevenLines) {
  app::DropFile d;
  std::string error;
  ASSERT_TRUE(app::read_door32(door32("0", "45", "1"), d, error)) << error;
  EXPECT_EQ(d.comm_type, 0);
  EXPECT_EQ(d.time_left, 45);
  EXPECT_EQ(d.emulation, 1);
  EXPECT_EQ(d.user_name, "Jane Doe");
  EXPECT_EQ(d.handle, "Quill");
  EXPECT_EQ(d.node, 3);
  // LF alone, no end after the last line, lines after the eleventh: all the same.
  std::string lf = door32("2", " 7 ", "0", "\n");
  // Dropping the final newline leaves the text ending in the node's "3", so the string appended
  // below starts a twelfth line.
  lf.pop_back();
  ASSERT_TRUE(app::read_door32(lf + "\nextra\n", d, error)) << error;
  // The reader itself accepts comm type 2; it is take_dropfile that turns it down.
  EXPECT_EQ(d.comm_type, 2);
  EXPECT_EQ(d.time_left, 7);
  // More time than a day is a day.
  ASSERT_TRUE(app::read_door32(door32("0", "999999", "1"), d, error));
  // 24 * 60 minutes. 999999 is a valid number and is cut to this, while a value too big for a long
  // is refused as an error.
  EXPECT_EQ(d.time_left, 1440);
}

TEST(DropFile, ShortAndHostileFilesAreRefused) {
  std::string ten = door32("0", "45", "1");
  // The last "3" directly before a line end is the node line, so cutting there leaves ten complete
  // lines.
  ten.resize(ten.rfind("3\r\n"));
  const struct {
    const char* what;
    // A std::string with an explicit length keeps the embedded NUL: "0", NUL, "9" must be refused
    // as a whole, not read as a valid 0 that stops at the NUL.
    std::string text;
    const char* says;
  } cases[] = {
      {"empty", "", "0 lines"},
      {"ten lines", ten, "10 lines"},
      {"a comm type of words", door32("0; rm -rf /", "45", "1"), "comm type"},
      {"comm type 7", door32("7", "45", "1"), "comm type"},
      {"negative time", door32("0", "-5", "1"), "time left"},
      {"time past a long", door32("0", "99999999999999999999", "1"), "time left"},
      {"emulation 9", door32("0", "45", "9"), "emulation"},
      {"binary", std::string(300, '\xff') + "\n", "lines"},
      {"a NUL in a number", door32(std::string("0\0", 2) + "9", "45", "1"), "comm type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
    app::DropFile d;
    std::string error;
    EXPECT_FALSE(app::read_door32(c.text, d, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(DropFile, WhatTvkappTakesFromIt) {
  support::ScratchDir dir("/tmp/tvkapp-drop.");
  const auto path = (dir.path / "DOOR32.SYS").string();
  std::string error;
  // take_dropfile writes to process-wide settings, so the charset is kept here and put back at the
  // end for other tests.
  const con::Charset before = con::platform_options.charset;

  support::write_file(path, door32("0", "25", "1"));
  ASSERT_TRUE(app::take_dropfile(path.c_str(), error)) << error;
  EXPECT_EQ(con::platform_options.charset, con::Charset::cp437);
  EXPECT_EQ(app::time_limits.session_minutes, 25u);
  // Same path, new content: emulation 0 selects ascii where 1 gave cp437.
  support::write_file(path, door32("0", "0", "0"));
  ASSERT_TRUE(app::take_dropfile(path.c_str(), error)) << error;
  EXPECT_EQ(con::platform_options.charset, con::Charset::ascii);
  EXPECT_EQ(app::time_limits.session_minutes, 1u) << "no time left still gives a minute";

  for (const char* comm : {"1", "2"}) {
    support::write_file(path, door32(comm, "25", "1"));
    EXPECT_FALSE(app::take_dropfile(path.c_str(), error));
    EXPECT_NE(error.find("serves only comm type 0"), std::string::npos) << error;
  }
  EXPECT_FALSE(app::take_dropfile((dir.path / "missing").c_str(), error));
  EXPECT_NE(error.find("cannot read the drop file"), std::string::npos);
  con::platform_options.charset = before;
  app::reset_time_limits();
}

}  // namespace
