// Whole applications typed through key scripts, compared byte for byte with the file that
// the questionnaires must write; the file name rule; the question images; the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "application/closing_words.h"
#include "application/globals.h"
#include "application/menu.h"
#include "application/question_engine.h"
#include "application/questionnaires.h"
#include "console/conio.h"
#include "console/dos_file.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/snapshot.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using con::machine;
using support::read_file;

const std::string kRule = std::string(26, ' ') + std::string(28, '\xC4');
const std::string kBanner = kRule + "\r\n" + std::string(25, ' ') +
                            "\xFA\xFE  Tavolk Application 2.2  \xFE\xFA\r\n" + kRule +
                            "\r\n\r\n\r\n";

std::string padded(const std::string& name, std::size_t width) {
  return (name + std::string(width, ' ')).substr(0, width) + ": ";
}

// One application as the applicant types it and as the file must hold it.
struct Application {
  std::string keys;                // key script
  std::vector<std::string> lines;  // answer lines, in asking order
  std::vector<std::size_t> ends;   // where in keys each answer ends

  void text(const std::string& name, const std::string& answer, bool follow_up = false) {
    keys += "\"" + answer + "\" Enter ";
    lines.push_back(label(name, follow_up) + answer);
    ends.push_back(keys.size());
  }
  // key: the script token typed; written: what the file gets for it.
  void yes_no(const std::string& name, const std::string& key, const std::string& written) {
    keys += key + " ";
    lines.push_back(label(name, false) + written);
    ends.push_back(keys.size());
  }
  void type(const std::string& more) { keys += more + " "; }

  static std::string label(const std::string& name, bool follow_up) {
    return follow_up ? "\t" + padded(name, 24) : padded(name, 20);
  }
  // The file after an abandoned essay: the last answer has no line end.
  std::string file() const {
    std::string out = kBanner;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
  }
};

void general(Application& a, bool yes) {
  a.text("Real Name", "Jane Q. Doe");
  a.text("Handle", "Quill");
  a.text("DoB", "");  // an empty answer leaves the label alone
  a.text("Data Phone #", "555-0101");
  a.text("Voice Phone #", "555-0102");
  a.text("Address [1/3]", "12 Elm Street");
  a.text("Address [2/3]", "Springfield");
  a.text("Address [3/3]", "");
  a.text("Internet Address", "quill@example.net");
  a.text("Type Of Computer", "486-33");
  a.text("Modem", "14.4k v32b");
  a.text("Video Card", "Trident 8900, 1024x768");
  a.yes_no("SysOp", yes ? "\"y\"" : "\"n\"", yes ? "Y" : "N");
  if (yes) {
    a.text("Board's Name", "The Quiet Room", true);
    a.text("Board's Primary Phone #", "555-0199", true);
    a.text("Board's Highest Speed", "16.8k", true);
    a.text("NUP/Other Info", "", true);
  }
  a.yes_no("Programming Experience", yes ? "\"Y\"" : "\"N\"", yes ? "Y" : "N");
  if (yes) {
    a.text("Language Most Fluent With", "C", true);
    a.text("Other Languages", "Pascal, asm", true);
  }
  a.yes_no("Part Of Another Group", yes ? "\"y\"" : "\"n\"", yes ? "Y" : "N");
  if (yes) a.text("Name Of Group And Position", "Blue Moon, artist", true);
}

struct Role {
  const char* name;
  const char* ext;
  int barnum;
  void (*questionnaire)();
  void (*answers)(Application&, bool yes);
};

void artist(Application& a, bool) {
  a.text("Time Doing Art", "3 years");
  a.text("Types Of Art", "ansi, ascii");
  a.text("Best Ansi/Vga/(?)", "");
  a.text("Taken Art Classes", "no");
  a.text("Time Takes To Draw", "a week");
}
void musician(Application& a, bool) {
  a.text("Instruments Played", "piano; 8 years");
  a.text("Musical Experience", "school band");
  a.text("Time Composing", "");
  a.text("Preferred Format", ".mod");
}
void writer(Application& a, bool) {
  a.text("Are You Sane", "mostly");
  a.text("Urges That Overtake", "to write");
  a.text("Favorite Authors", "Poe");
  a.text("Often Gets Inspired", "");
  a.text("Classes Taken", "two");
  a.text("Best Piece", "The Lamp");
}
void coder(Application& a, bool) {
  a.text("How Long Programming", "5 years");
  a.text("Programming Classes", "");
  a.text("Effects Can Code", "plasma, fire");
  a.text("Best Accomplishment", "a 4k intro");
}
void courier(Application& a, bool yes) {
  a.yes_no("Pays For LD Calls", yes ? "\"y\"" : "\"n\"", yes ? "Y" : "N");
  if (yes) a.text("Willing To Spend / Month", "$40", true);
}
void distro(Application& a, bool yes) {
  a.text("# Of Users", "300");
  a.text("# Of LD Users", "20");
  a.text("# Of Artists (est)", "15");
  a.text("Message Networks", "FidoNet");
  a.text("BBS's Affiliations", "");
  a.text("Main Focus Of BBS", "art");
  a.text("Other Areas", "files");
  a.text("# Of Nodes", "2");
  a.text("Megs Of Storage", "540");
  a.yes_no("Hide # In Lists", yes ? "\"y\"" : "\"n\"", yes ? "Y" : "N");
  a.text("FrontEnd", "FrontDoor");
  a.text("Mail Processor", "Squish");
  a.text("Network Flags", "v32b, v42b");
  a.text("AreaFix Password", "Op3n Sesame");
  a.yes_no("HUB?", yes ? "\"n\"" : "\"y\"", yes ? "N" : "Y");
}

const Role kRoles[] = {
    {"artist", "-art.app", 1, app::FILL_OUT_ARTIST, artist},
    {"musician", "-comp.app", 2, app::FILL_OUT_MUSICIAN, musician},
    {"writer", "-lit.app", 3, app::FILL_OUT_WRITER, writer},
    {"coder", "-code.app", 4, app::FILL_OUT_CODER, coder},
    {"courier", "-cour.app", 5, app::FILL_OUT_COURIER, courier},
    {"distro", "-site.app", 6, app::FILL_OUT_DIST, distro},
};

class Questionnaires : public testing::Test {
 protected:
  void SetUp() override {
    con::machine_reset(true);
    app::BARNUM = 1;  // as at program start
    old_cwd_ = fs::current_path();
    dir_ = support::temp_dir("/tmp/tvkapp-test-");
    ASSERT_FALSE(dir_.empty());
    fs::current_path(dir_);
  }
  void TearDown() override {
    con::dos_close_all();
    con::dos_set_disk_space(-1);
    app::FPTR = nullptr;
    machine.script = nullptr;
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  void script(const std::string& text) {
    std::string error;
    script_ = con::KeyScript{};
    ASSERT_TRUE(con::parse_key_script(text, script_, error)) << error;
    machine.script = &script_;
  }

  // Runs body until it returns (-1) or the program ends (its status).
  static int run(const std::function<void()>& body) {
    try {
      body();
    } catch (const con::ProgramExit& e) {
      return e.status;
    }
    return -1;
  }

  // One application for a role, the way the menu runs it.
  static int apply(const Role& role) {
    return run([&] {
      std::snprintf(app::FILE_EXT, sizeof app::FILE_EXT, "%s", role.ext);
      app::BARNUM = role.barnum;
      app::FILL_OUT_ALL();
      role.questionnaire();
    });
  }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  static std::string screen_text() {
    std::istringstream in(con::snapshot_text(machine));
    std::string line, text;
    while (std::getline(in, line) && line != "text") {
    }
    for (int y = 0; y < 25 && std::getline(in, line); ++y) text += line + "\n";
    return text;
  }

  fs::path old_cwd_, dir_;
  con::KeyScript script_;
};

class EachRole : public Questionnaires, public testing::WithParamInterface<Role> {};

// Every role, once with every yes/no answered N and once with every one Y.
TEST_P(EachRole, WritesTheApplicationFile) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "all Y" : "all N");
    Application a;
    a.type("\"Jd\" Enter");
    general(a, yes);
    GetParam().answers(a, yes);
    a.type("Esc");  // leave the essay editor without an essay
    script(a.keys);
    ASSERT_EQ(apply(GetParam()), -1);
    const std::string name = std::string("jd") + GetParam().ext;
    EXPECT_EQ(files(), std::set<std::string>{name});
    EXPECT_EQ(read_file(dir_ / name), a.file());
    EXPECT_EQ(app::FPTR, nullptr);
    EXPECT_EQ(script_.next, script_.keys.size());
    fs::remove(dir_ / name);
  }
}

INSTANTIATE_TEST_SUITE_P(Roles, EachRole, testing::ValuesIn(kRoles),
                         [](const auto& p) { return std::string(p.param.name); });

// Counted in the file the program writes, not in the answers the tests type.
TEST_F(Questionnaires, GeneralPartHas15LinesWithEveryNAnd22WithEveryY) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "all Y" : "all N");
    con::machine_reset(true);
    std::string keys = "\"ab\" Enter ";
    // For as long as the program asks: after every Enter a "y" (or "n"), then "x". A yes/no
    // question always comes after an Enter, so with "y" each is answered Y; with "n" each is
    // answered N or X, and neither brings follow-ups.
    for (int i = 0; i < 40; ++i) keys += "\"x\" Enter " + std::string(yes ? "\"y\" " : "\"n\" ");
    script(keys);
    ASSERT_EQ(apply(kRoles[0]), 3);  // the script ends somewhere in the artist's questions
    const std::string file = read_file(dir_ / "ab-art.app");
    ASSERT_EQ(file.rfind(kBanner, 0), 0u);
    const std::size_t artist = file.find("\r\nTime Doing Art");
    ASSERT_NE(artist, std::string::npos) << file;
    const std::string general_part = file.substr(kBanner.size(), artist - kBanner.size());
    std::size_t lines = 1;
    for (std::size_t at = 0; (at = general_part.find("\r\n", at)) != std::string::npos; at += 2)
      ++lines;
    EXPECT_EQ(lines, yes ? 22u : 15u) << general_part;
    fs::remove(dir_ / "ab-art.app");
  }
}

TEST_F(Questionnaires, LongAnswersKeepTheirFirst39Characters) {
  const std::string s39 = "abcdefghijklmnopqrstuvwxyz0123456789ABC";
  Application a;
  a.type("\"ab\" Enter");
  a.text("Real Name", s39);
  a.type("\"" + s39 + "DEFGHI\" Enter");  // 45 typed
  a.lines.push_back(Application::label("Handle", false) + s39);
  script(a.keys);
  EXPECT_EQ(apply(kRoles[0]), 3);  // the script ends at the next question
  EXPECT_EQ(machine.bells, 6u);
  EXPECT_EQ(read_file(dir_ / "ab-art.app"), a.file() + "\r\n" + padded("DoB", 20));
}

// The reply to a yes/no question, what the file gets and whether the follow-ups come. Only Y
// and N, in either case, are replies; every other key rings the bell and the question waits.
TEST_F(Questionnaires, YesNoReplies) {
  const struct {
    const char* keys;
    const char* written;
    bool follow_ups;
    unsigned bells;
  } cases[] = {
      {"\"y\"", "Y", true, 0},
      {"\"Y\"", "Y", true, 0},
      {"\"n\"", "N", false, 0},
      {"\"N\"", "N", false, 0},
      {"\"q7\" Enter Space Tab Esc Backspace \"n\"", "N", false, 7},
      {"F1 Down \"y\"", "Y", true, 2},
      // "no" and Enter: the N is the reply, the next question is a yes/no that takes neither
      // the o nor the Enter.
      {"\"no\" Enter", "N", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    con::machine_reset(true);
    Application a;
    a.type("\"ab\" Enter");
    for (int i = 0; i < 12; ++i) a.type("\"x\" Enter");
    a.type(c.keys);
    script(a.keys);
    EXPECT_EQ(apply(kRoles[0]), 3);
    EXPECT_EQ(machine.bells, c.bells);
    const std::string file = read_file(dir_ / "ab-art.app");
    const std::string next = c.follow_ups ? "\r\n\t" + padded("Board's Name", 24)
                                          : "\r\n" + padded("Programming Experien", 20);
    const std::string tail = padded("SysOp", 20) + c.written + next;
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    EXPECT_EQ(file.find('\0'), std::string::npos);
    fs::remove(dir_ / "ab-art.app");
    const char* question = c.follow_ups ? "Your board's name:" : "programming experience?";
    EXPECT_NE(screen_text().find(question), std::string::npos);
  }
}

TEST_F(Questionnaires, AbbreviationGivesTheFileName) {
  const struct {
    const char* keys;
    const char* name;
  } cases[] = {
      {"\"AB\" Enter", "ab-art.app"},
      {"\"ab\" Enter", "ab-art.app"},
      {"\"aB\" Enter", "ab-art.app"},
      {"\"abc\" Enter", "ab-art.app"},
      {"\"a1\" Enter", "xx-art.app"},
      {"\"1a\" Enter", "xx-art.app"},
      {"\"a\" Enter", "xx-art.app"},
      {"Enter", "xx-art.app"},
      {"\"éa\" Enter", "xx-art.app"},
      {"\"aé\" Enter", "xx-art.app"},
      {"\"Ñe\" Enter", "xx-art.app"},
      {"\" ab\" Enter", "xx-art.app"},
      {"\"zz\" Backspace \"q\" Enter", "zq-art.app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    con::machine_reset(true);
    script(c.keys);
    EXPECT_EQ(apply(kRoles[0]), 3);  // the script ends at the first text question
    EXPECT_EQ(files(), std::set<std::string>{c.name});
    EXPECT_EQ(read_file(dir_ / c.name), kBanner + padded("Real Name", 20));
    EXPECT_STREQ(app::app_file_name(), c.name);
    fs::remove(dir_ / c.name);
  }
}

// The same two letters for the same role again give ab2, ab3, ...; another role its own name.
TEST_F(Questionnaires, SameAbbreviationAndRoleCountOnAnotherRoleAdds) {
  const auto one = [&](const Role& role, const char* abbreviation, bool yes) {
    Application a;
    a.type(std::string("\"") + abbreviation + "\" Enter");
    general(a, yes);
    role.answers(a, yes);
    a.type("Esc");
    script(a.keys);
    EXPECT_EQ(apply(role), -1);
    return a.file();
  };
  const std::string first = one(kRoles[0], "Ab", true);
  const std::string second = one(kRoles[0], "aB", false);
  const std::string third = one(kRoles[0], "ab", true);
  const std::string coder = one(kRoles[3], "ab", false);
  EXPECT_EQ(files(),
            (std::set<std::string>{"ab-art.app", "ab2-art.app", "ab3-art.app", "ab-code.app"}));
  EXPECT_EQ(read_file(dir_ / "ab-art.app"), first);
  EXPECT_EQ(read_file(dir_ / "ab2-art.app"), second);
  EXPECT_EQ(read_file(dir_ / "ab3-art.app"), third);
  EXPECT_EQ(read_file(dir_ / "ab-code.app"), coder);
}

TEST_F(Questionnaires, CtrlCInAnAnswerEndsTheProgramAndKeepsTheFile) {
  script("\"ab\" Enter \"Jo\" Enter \"Qu\" Ctrl-C \"never\" Enter");
  EXPECT_EQ(apply(kRoles[0]), 130);
  EXPECT_EQ(read_file(dir_ / "ab-art.app"),
            kBanner + padded("Real Name", 20) + "Jo\r\n" + padded("Handle", 20) + "Qu");

  // At a yes/no question too, where Ctrl-C is no reply.
  con::machine_reset(true);
  fs::remove(dir_ / "ab-art.app");
  std::string keys = "\"ab\" Enter ";
  for (int i = 0; i < 12; ++i) keys += "\"x\" Enter ";
  script(keys + "Ctrl-C \"y\"");
  EXPECT_EQ(apply(kRoles[0]), 130);
  const std::string file = read_file(dir_ / "ab-art.app");
  const std::string tail = "x\r\n" + padded("SysOp", 20);
  ASSERT_GE(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

// The question row: the text centred, its visible characters coloured L 0Ch, R 04h, D 08h.
TEST_F(Questionnaires, QuestionImagesAreCentredAndColoured) {
  Application to_q15;
  to_q15.type("\"ab\" Enter");
  for (int i = 0; i < 12; ++i) to_q15.type("Enter");
  to_q15.type("\"n\"");
  Application to_writer;
  to_writer.type("\"ab\" Enter");
  general(to_writer, false);
  Application to_dist13 = to_writer;
  for (int i = 0; i < 9; ++i) to_dist13.type("Enter");
  to_dist13.type("\"y\" Enter Enter");

  const struct {
    std::string keys;
    const Role& role;
    const char* text;
    const char* colours;
  } cases[] = {
      {"", kRoles[0], "Please give a two-letter abbreviation to be known by:",
       "LRRDDD DDDD D DDDDDDDDDD DDDDDDDDDDDD DD DD DDDDD DRL"},
      {to_q15.keys, kRoles[0], "Do you have any programming experience?",
       "LR DDD DDDD DDD DDDDDDDDDDD DDDDDDDDDRL"},  // the y of "you" stays dark grey
      {to_writer.keys, kRoles[2], "Are you sane?", "LRR DDD DDDRL"},
      {to_dist13.keys, kRoles[5], "What modem flags do you support? (v32b, v42b, vFC, v34, etc.)",
       "LRRD DDDDD DDDDD DD DDD DDDDDDDD DDDDDD DDDDD DDDD DDDD DDDRL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    con::machine_reset(true);
    script(c.keys);
    EXPECT_EQ(apply(c.role), 3);  // ends while the question is asked
    const std::string text = c.text;
    const std::size_t start = (80 - text.size()) / 2;
    for (std::size_t x = 0; x < 80; ++x) {
      const con::cell got = machine.video.cells[13 * 80 + x];
      if (x < start || x >= start + text.size()) {
        EXPECT_EQ(got, con::make_cell(' ', 0x07)) << "column " << x;
        continue;
      }
      const char want = text[x - start];
      const char colour = c.colours[x - start];
      EXPECT_EQ(con::cell_char(got), static_cast<unsigned char>(want)) << "column " << x;
      if (colour == ' ') continue;  // a blank shows no colour
      const int attr = colour == 'L' ? 0x0C : colour == 'R' ? 0x04 : 0x08;
      EXPECT_EQ(con::cell_attr(got), attr) << "column " << x;
    }
  }
}

// The application file cannot be created: nothing is asked, the reason is shown until a key,
// and the role questionnaire comes back at once.
TEST_F(Questionnaires, FileThatCannotBeCreated) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> setup;
    const char* reason;
  } cases[] = {
      {"read-only directory",
       [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
       "Permission denied"},
      {"directory removed", [](const fs::path& d) { fs::remove(d); }, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "read-only directory" && geteuid() == 0) continue;  // root writes
    con::machine_reset(true);
    const fs::path d = dir_ / "sub";
    fs::create_directory(d);
    fs::current_path(d);
    c.setup(d);
    const std::string snap = (dir_ / "message.snap").string();
    script("\"ab\" Enter snap:" + snap + " Space \"left for the menu\"");
    EXPECT_EQ(apply(kRoles[0]), -1);
    EXPECT_EQ(app::FPTR, nullptr);
    EXPECT_EQ(script_.next, 4u);  // a, b, Enter and the key that ended the message
    const std::string shown = read_file(snap);
    EXPECT_NE(shown.find("The application file ab-art.app cannot be created:"), std::string::npos);
    EXPECT_NE(shown.find(c.reason), std::string::npos);
    fs::current_path(dir_);
    std::error_code ec;
    fs::permissions(d, fs::perms::owner_all, ec);
    EXPECT_FALSE(fs::is_regular_file(d / "ab-art.app"));
    fs::remove_all(d, ec);
    fs::remove(snap, ec);
  }
}

// Whatever stands at the file's name (an earlier application, a hard link to another file, a
// symbolic link to a file or to nothing, a directory) is left as it is: the application gets
// the next free name.
TEST_F(Questionnaires, ATakenNameGivesTheNextFreeOne) {
  const fs::path target = dir_ / "precious.txt";
  const fs::path nowhere = dir_ / "nowhere.txt";
  const fs::path at = dir_ / "ab-art.app";
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"an earlier application", [&] { support::write_file(at, "keep me\n"); }},
      {"a hard link", [&] { fs::create_hard_link(target, at); }},
      {"a symbolic link", [&] { fs::create_symlink(target, at); }},
      {"a dangling symbolic link", [&] { fs::create_symlink(nowhere, at); }},
      {"a directory", [&] { fs::create_directory(at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con::machine_reset(true);
    support::write_file(target, "keep me\n");
    c.plant();
    script("\"ab\" Enter \"Jo\" Enter");
    EXPECT_EQ(apply(kRoles[0]), 3);
    EXPECT_EQ(read_file(dir_ / "ab2-art.app"),
              kBanner + padded("Real Name", 20) + "Jo\r\n" + padded("Handle", 20));
    EXPECT_STREQ(app::app_file_name(), "ab2-art.app");
    EXPECT_EQ(read_file(target), "keep me\n");
    EXPECT_FALSE(fs::exists(nowhere));
    if (fs::is_regular_file(at) && !fs::is_symlink(at)) {
      EXPECT_EQ(read_file(at), "keep me\n");
    }
    con::dos_close_all();
    fs::remove_all(at);
    fs::remove(dir_ / "ab2-art.app");
  }
}

// A full disk is reported at the first answer it refuses: the file holds what fitted, is
// closed, the screen says it is incomplete, and nothing more is asked.
TEST_F(Questionnaires, FullDiskIsReportedAtTheFirstAnswerItRefuses) {
  Application a;
  a.type("\"ab\" Enter");
  general(a, false);
  coder(a, false);
  const struct {
    const char* name;
    std::size_t answer;  // the first one that does not fit
  } cases[] = {{"a text answer", 0}, {"a yes/no reply", 12}, {"a role answer", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con::machine_reset(true);
    app::run_record = {};
    std::string fits = kBanner;
    for (std::size_t i = 0; i <= c.answer; ++i) fits += (i ? "\r\n" : "") + a.lines[i];
    // The disk takes all but the last byte of it. A typed answer was written through whole
    // as it was typed, so the file holds it: the limit refuses only the stream's own write.
    const long room = static_cast<long>(fits.size()) - 1;
    if (c.answer == 12 || fits.ends_with(": ")) fits.pop_back();
    con::KeyScript upto;
    std::string error;
    ASSERT_TRUE(con::parse_key_script(a.keys.substr(0, a.ends[c.answer]), upto, error));
    script(a.keys);
    con::dos_set_disk_space(room);
    EXPECT_EQ(apply(kRoles[3]), -1);
    con::dos_set_disk_space(-1);
    EXPECT_EQ(app::FPTR, nullptr);
    EXPECT_EQ(read_file(dir_ / "ab-code.app"), fits);
    EXPECT_NE(screen_text().find("The application file ab-code.app is incomplete"),
              std::string::npos)
        << screen_text();
    EXPECT_EQ(script_.next, upto.keys.size() + 1) << "only the key that ends the message";
    ASSERT_EQ(app::run_record.applications.size(), 1u);
    EXPECT_EQ(app::run_record.applications[0].outcome, app::Outcome::incomplete);
    EXPECT_EQ(app::run_record.applications[0].error, ENOSPC);
    EXPECT_EQ(app::closing_words(app::run_record),
              "tvkapp: application left incomplete in ./ab-code.app (No space left on device)\n");
    fs::remove(dir_ / "ab-code.app");
  }
}

// The whole program: two applications in one run, then Esc on the menu.
TEST_F(Questionnaires, TwoApplicationsInOneRun) {
  Application first, second;
  first.type("Enter \"jd\" Enter");
  general(first, true);
  artist(first, true);
  first.type("Esc");
  second.type("Right Right Right Right Space \"jd\" Enter");
  general(second, false);
  courier(second, false);
  second.type("Esc");
  script(first.keys + second.keys + "Esc");
  EXPECT_EQ(run([] { app::MAIN(); }), 0);
  EXPECT_EQ(files(), (std::set<std::string>{"jd-art.app", "jd-cour.app"}));
  EXPECT_EQ(read_file(dir_ / "jd-art.app"), first.file());
  EXPECT_EQ(read_file(dir_ / "jd-cour.app"), second.file());
}

}  // namespace
