// The platform's contracts as a program sees them: the command line, key scripts with their
// timing, text snapshots and exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "console/command_line.h"
#include "console/conio.h"
#include "console/dos_file.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/vga_dac.h"
#include "tests/support/files.h"

namespace {

using support::read_file;
using support::write_file;

// A scratch directory that goes away with the test.
struct ScratchDir {
  std::string path = support::temp_dir("/tmp/tvk-platform-").string();
  ~ScratchDir() { std::filesystem::remove_all(path); }
};

int run(std::vector<std::string> args, const con::ProgramInfo& program, con::ProgramMain entry) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return con::run_program(static_cast<int>(argv.size()) - 1, argv.data(), program, entry);
}

int run(std::vector<std::string> args, con::ProgramMain entry) {
  return run(std::move(args), con::ProgramInfo{.name = "tiny", .version = "1"}, entry);
}

// Prints every key code it reads with the virtual time of the read, until Esc.
int echo_keys(int, char**) {
  con::textcolor(14);
  con::textbackground(1);
  con::clrscr();
  con::cprintf("keys:");
  for (int row = 2;; ++row) {
    const int c = con::getch();
    const auto ms = con::clock_now_us(con::machine.clock) / 1000;
    con::gotoxy(1, row);
    con::cprintf("%d at %llu", c, static_cast<unsigned long long>(ms));
    if (c == 27) return 7;
  }
}

TEST(Platform, SnapshotsTimingAndStatuses) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/keys", "\"a\" # a comment \"b\"\nwait:250 Up snap:" + dir + "/one.txt Esc\n");
  EXPECT_EQ(run({"tiny", "--display=none", "--keys=" + dir + "/keys"}, echo_keys), 7);
  const std::string snap = read_file(dir + "/one.txt");

  // Taken as Esc was typed: a (100 ms), 0 and 72 of Up (250 ms after a was read).
  std::string expected = "TVKSNAP 1\nrows 25\ncursor 9 3 on\nbells 0\npalette";
  con::VgaDac dac{};
  con::dac_load_default(dac);  // its colours are the DAC test's
  for (int e = 0; e < 64; ++e) {
    const std::uint8_t* rgb = dac.rgb[e];
    char buf[8];
    std::snprintf(buf, sizeof buf, " %02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    expected += buf;
  }
  expected += "\ntext\n";
  const char* lines[] = {"keys:", "97 at 100", "0 at 350", "72 at 350"};
  for (int y = 0; y < 25; ++y) {
    std::string row = y < 4 ? lines[y] : "";
    row.resize(80, ' ');
    expected += row + "\n";
  }
  expected += "cells\n";
  for (int y = 0; y < 25; ++y) {
    std::string row = y < 4 ? lines[y] : "";
    row.resize(80, ' ');
    for (char c : row) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "1e%02x", static_cast<unsigned char>(c));
      expected += buf;
    }
    expected += "\n";
  }
  expected += "end\n";
  EXPECT_EQ(snap, expected);
}

int read_forever(int, char**) {
  for (;;) con::getch();
}

TEST(Platform, ScriptEndExitsWithThreeAndWritesTheLastSnapshot) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/keys", "Enter snap:" + dir + "/end.txt");
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"tiny", "--display=none", "--keys=" + dir + "/keys"}, read_forever), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "key script ended\n");
  EXPECT_EQ(read_file(dir + "/end.txt").rfind("TVKSNAP 1\nrows 25\n", 0), 0u);
}

int poll_forever(int, char**) {
  for (;;) con::kbhit();
}

TEST(Platform, PollingTenSecondsAfterTheLastReadEndsTheScript) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/keys", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"tiny", "--display=none", "--keys=" + dir + "/keys"}, poll_forever), 3);
  testing::internal::GetCapturedStderr();
  EXPECT_GE(con::clock_now_us(con::machine.clock), 10'000'000u);
}

// Ctrl-C ends a program that takes it as the terminal's interrupt with 130, the status of
// SIGINT, before it reads the key; any other program reads the code 3.
TEST(Platform, CtrlCEndsTheProgramThatAsksForIt) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/keys", "\"a\" Ctrl-C snap:" + dir + "/end.txt Esc\n");
  for (const bool interrupts : {true, false}) {
    SCOPED_TRACE(interrupts ? "interrupt" : "key");
    const con::ProgramInfo tiny{.name = "tiny", .version = "1", .ctrl_c_interrupts = interrupts};
    EXPECT_EQ(run({"tiny", "--display=none", "--keys=" + dir + "/keys"}, tiny, echo_keys),
              interrupts ? 130 : 7);
    const std::string snap = read_file(dir + "/end.txt");
    EXPECT_NE(snap.find("97 at 100"), std::string::npos) << snap;
    EXPECT_EQ(snap.find("\n3 at ") != std::string::npos, !interrupts) << snap;
    EXPECT_FALSE(con::machine.ctrl_c_interrupts) << "left for the next program";
  }
}

int never_called(int, char**) {
  ADD_FAILURE() << "the program must not start";
  return 0;
}

TEST(Platform, UsageErrorsExitWithTwo) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/bad", "Enter\n  Bogus-Key\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"tiny", "--display=none"}, "needs --keys"},
      {{"tiny", "--display=none", "--keys=" + dir + "/bad"}, "Bogus-Key (line 2)"},
      {{"tiny", "--display=none", "--keys=" + dir + "/missing"}, "cannot read"},
      // Named whether or not there is a terminal to choose.
      {{"tiny", "--keys=" + dir + "/missing"}, "cannot read key script " + dir + "/missing"},
      {{"tiny", "--display=none", "--keys=" + dir}, "cannot read"},
      {{"tiny", "--display=nowhere", "--keys=" + dir + "/bad"}, "Bogus-Key"},
      {{"tiny", "stray"}, "tiny: takes no arguments, but was given 'stray'"},
      {{"tiny", "--display=none", "--keys=" + dir + "/bad", "--frob=1"}, "unknown option"},
  };
  for (auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.args, never_called), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos)
        << c.message;
  }
}

int ends_at_once(int, char**) {
  return 0;
}

TEST(Platform, CharsetNamesInEitherCaseAndEverySpelling) {
  const ScratchDir scratch;
  write_file(scratch.path + "/keys", "\n");
  const std::string keys = "--keys=" + scratch.path + "/keys";
  using con::Charset;
  const struct {
    const char* arg;
    Charset charset;
  } taken[] = {
      {"--charset=utf-8", Charset::utf8},     {"--charset=UTF-8", Charset::utf8},
      {"--charset=utf8", Charset::utf8},      {"--charset=cp437", Charset::cp437},
      {"--charset=ASCII", Charset::ascii},    {"--charset=locale", Charset::locale},
      {"--charset=auto", Charset::automatic},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(run({"tiny", "--display=none", keys, c.arg}, ends_at_once), 0);
    EXPECT_EQ(con::platform_options.charset, c.charset);
  }
  for (const char* refused : {"--charset=latin1", "--charset=", "--charset=utf"}) {
    SCOPED_TRACE(refused);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"tiny", "--display=none", keys, refused}, never_called), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tiny: --charset takes utf-8, cp437, ascii, locale or auto (see tiny --help)\n");
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"tiny", "--help"}, never_called), 0);
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find("  --charset=utf-8|cp437|ascii|locale|auto\n"),
      std::string::npos);
}

// A display that cannot open ends the start: the machine must not keep the script that died
// with it.
TEST(Platform, AFailedStartLeavesNoScriptBehind) {
  const ScratchDir scratch;
  write_file(scratch.path + "/keys", "Enter\n");
  const char* term = std::getenv("TERM");
  const std::string saved = term ? term : "";
  setenv("TERM", "dumb", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"tiny", "--display=terminal", "--keys=" + scratch.path + "/keys"}, never_called),
            2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TERM=dumb"), std::string::npos);
  EXPECT_EQ(con::machine.script, nullptr);
  if (term) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

int print_path(int argc, char** argv) {
  con::cprintf("%d %s", argc, argv[0]);
  return 0;
}

TEST(Platform, ProgramPathInDosFormAndOptionsRemoved) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/keys", "snap:" + dir + "/p.txt");
  EXPECT_EQ(run({"./art/tvkview", "--keys=" + dir + "/keys", "--display=none"}, print_path), 0);
  EXPECT_NE(read_file(dir + "/p.txt").find("\n1 .\\art\\tvkview  "), std::string::npos);
}

}  // namespace

namespace {

int show_program_file(int, char**) {
  con::cprintf("%s", con::program_file());
  return 0;
}

// Started by name through the search path, argument 0 has no directory; files installed
// beside the program must still be found.
TEST(Platform, ProgramFileIsTheRunningExecutable) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/keys", "snap:" + dir + "/p.txt");
  EXPECT_EQ(run({"tiny", "--display=none", "--keys=" + dir + "/keys"}, show_program_file), 0);
  const std::string snap = read_file(dir + "/p.txt");
  EXPECT_NE(snap.find("\\tests\\console_platform_test "), std::string::npos);
  EXPECT_NE(snap.find("\ntext\n\\"), std::string::npos);
}

}  // namespace

namespace {

std::string g_file;  // where the program below writes

void deep_inside(int depth, bool out_of_memory) {
  if (depth > 0) return deep_inside(depth - 1, out_of_memory);
  if (out_of_memory) throw std::bad_alloc();
  throw std::runtime_error("a bug deep inside");
}

// Writes a line it never closes, waits for a key, then throws from deep in its calls.
int writes_then_throws(int, char** argv) {
  con::DosFile* f = con::dos_fopen(g_file.c_str(), "w");
  con::dos_fputs("kept\n", f);
  if (con::machine.script) con::getch();
  deep_inside(20, argv[0][0] == 'm');
  return 0;
}

bool shows_nothing() {
  return true;
}

// An exception out of the program keeps its files, gives the screen back and says why.
TEST(Platform, AnExceptionOutOfTheProgramKeepsItsFilesAndSaysWhy) {
  const ScratchDir scratch;
  g_file = scratch.path + "/out.txt";
  write_file(scratch.path + "/keys", "Enter snap:" + scratch.path + "/end.txt");
  const struct {
    const char* argv0;  // "m...": out of memory
    const char* message;
  } cases[] = {{"tiny", "tiny: stopped by an internal error: a bug deep inside\n"},
               {"memory", "tiny: stopped by an internal error: out of memory\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0);
    std::remove(g_file.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        run({c.argv0, "--display=none", "--keys=" + scratch.path + "/keys"}, writes_then_throws),
        con::kInternalErrorStatus);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(read_file(g_file), "kept\r\n");
    EXPECT_FALSE(read_file(scratch.path + "/end.txt").empty()) << "the last snapshot";

    // Work that shows nothing (an export) ends the same way.
    std::remove(g_file.c_str());
    const con::ProgramInfo exporter{
        .name = "tiny", .version = "1", .without_display = shows_nothing};
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({c.argv0}, exporter, writes_then_throws), con::kInternalErrorStatus);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(read_file(g_file), "kept\r\n");
  }
}

}  // namespace
