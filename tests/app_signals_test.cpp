// tvkapp ended from outside while an applicant fills out a form: every signal that ends a
// process, on every display, at a question, at a yes/no and in the essay editor. The file
// keeps every answer given and the essay typed so far, the terminal gets its modes and its
// main screen back, and the status says which signal it was.
//
// The program is held at the chosen point by a snapshot written into a FIFO whose buffer is
// too small for it: the program blocks inside its wait for the next key until the test reads
// the FIFO, so the signal lands exactly there, on the virtual clock of --display=none too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/tmux.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::read_file;

namespace {

const std::string kTvkapp = std::string(TVK_BINARY_DIR) + "/application/tvkapp";

// --- the application file as it should be ---------------------------------------------------

const char* const kGeneral[] = {"Real Name",        "Handle",        "DoB",
                                "Data Phone #",     "Voice Phone #", "Address [1/3]",
                                "Address [2/3]",    "Address [3/3]", "Internet Address",
                                "Type Of Computer", "Modem",         "Video Card"};
const char* const kYesNo[] = {"SysOp", "Programming Experien", "Part Of Another Grou"};
const char* const kWriter[] = {"Are You Sane",        "Urges That Overtake", "Favorite Authors",
                               "Often Gets Inspired", "Classes Taken",       "Best Piece"};

std::string banner() {
  const std::string rule = std::string(26, ' ') + std::string(28, '\xC4') + "\r\n";
  return rule + std::string(25, ' ') + "\xFA\xFE  Tavolk Application 2.2  \xFE\xFA\r\n" + rule +
         "\r\n\r\n";
}

std::string label(const char* name) {
  std::string l = name;
  l.resize(20, ' ');
  return (std::strcmp(name, "Real Name") == 0 ? "" : "\r\n") + l + ": ";
}

std::string essay_section(const std::string& text) {
  std::string f = "\r\n\r\n" + std::string(34, ' ') + "\xFE Essay \xFE\r\n" + std::string(33, ' ') +
                  std::string(12, '\xC4') + "\r\n";
  for (int k = 0; k < 11; ++k) {
    std::string line(76, ' ');
    if (k == 1) line.replace(7, text.size(), text);
    f += line + "\r\n";
  }
  return f;
}

// Where the program is when the signal comes. The keys go up to that point; "F1" (which
// neither an answer, a yes/no question nor the editor takes) then waits for the snapshot.
struct Place {
  const char* name;
  std::string keys;
  std::string file;         // after an orderly end
  std::string killed_file;  // after SIGKILL: what reached the disk
  const char* words;        // the closing line
};

Place at_question() {
  // The answer being typed reaches the file with each key, killed or not.
  const std::string typed =
      banner() + label("Real Name") + "Jo" + label("Handle") + "Zed" + label("DoB") + "19";
  return {"Question", "\"Jo\" Enter \"Zed\" Enter \"19\"", typed, typed,
          "tvkapp: application left incomplete in ./jd-lit.app\n"};
}

Place at_yes_no() {
  std::string keys = "\"Jo\" Enter";
  std::string file = banner() + label("Real Name") + "Jo";
  for (int i = 1; i < 12; ++i) {
    keys += " Enter";
    file += label(kGeneral[i]);
  }
  return {"YesNo", keys, file + label("SysOp"), file,
          "tvkapp: application left incomplete in ./jd-lit.app\n"};
}

Place in_essay() {
  Place p = at_yes_no();
  p.name = "Essay";
  p.keys += " \"n\" \"n\" \"n\"";
  p.file = p.killed_file;
  for (const char* q : kYesNo) p.file += label(q) + "N";
  for (const char* q : kWriter) {
    p.keys += " Enter";
    p.file += label(q);
  }
  p.keys += " \"Let me in\"";
  // The essay is written through as it is typed: a kill keeps it too.
  p.file += essay_section("Let me in");
  p.killed_file = p.file;
  p.words =
      "tvkapp: application saved to ./jd-lit.app (the essay as far as it was typed when tvkapp "
      "was ended)\n";
  return p;
}

// --- one run of tvkapp -----------------------------------------------------------------------

enum class Shown { none, terminal, window };

const char* shown_name(Shown d) {
  return d == Shown::none ? "None" : d == Shown::terminal ? "Terminal" : "Window";
}

class AppRun {
 public:
  explicit AppRun(Shown display) : display_(display) {}
  ~AppRun() {
    if (pid_ > 0 && display_ != Shown::terminal) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fifo_ >= 0) close(fifo_);
    if (display_ == Shown::terminal) tmux_.kill_server();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  // Why this run cannot happen here, or empty.
  std::string unavailable() {
    if (access(kTvkapp.c_str(), X_OK) != 0) return "tvkapp is not built";
    if (display_ == Shown::terminal && !support::have_tmux()) return "no tmux";
    if (display_ == Shown::window) {
      if (!fs::exists("/usr/share/vgabios")) return "the vgabios package is not installed";
      xvfb_ = std::make_unique<support::Xvfb>();
      if (xvfb_->display.empty()) return "no Xvfb";
    }
    return "";
  }

  // Starts tvkapp on the writer's form with these keys, then F1 behind the snapshot that
  // holds it, then a long wait. ignore: a signal it is started with ignored.
  void start(const std::string& keys, int ignore = 0) {
    dir_ = support::temp_dir("/tmp/tvkapp-signals.");
    ASSERT_FALSE(dir_.empty());
    const std::string fifo = (dir_ / "hold.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The test is the FIFO's reader from the start, with the smallest buffer there is.
    fifo_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo_, 0);
    pipe_size_ = fcntl(fifo_, F_SETPIPE_SZ, 4096);
    ASSERT_GT(pipe_size_, 0);
    std::string script;
    for (const std::string& k : {std::string("Right Right Enter \"Jd\" Enter"), keys}) {
      script += k + " ";
    }
    // Quick keys, so the real displays get there soon too.
    std::string quick;
    std::size_t i = 0;
    while (i < script.size()) {
      while (i < script.size() && script[i] == ' ') ++i;
      if (i == script.size()) break;
      std::size_t end = i;
      if (script[i] == '"') {
        end = script.find('"', i + 1) + 1;
      } else {
        while (end < script.size() && script[end] != ' ') ++end;
      }
      std::string token = script.substr(i, end - i);
      if (token[0] == '"') {
        for (std::size_t c = 1; c + 1 < token.size(); ++c) {
          quick += "wait:20 \"" + token.substr(c, 1) + "\" ";
        }
      } else {
        quick += "wait:20 " + token + " ";
      }
      i = end;
    }
    support::write_file(dir_ / "keys.txt",
                        quick + "snap:" + fifo + " F1 wait:60000 Enter wait:60000 Esc\n");

    if (display_ == Shown::terminal) {
      tmux_.socket = "tvksig-" + std::to_string(getpid());
      std::string trap = ignore != 0 ? "trap '' " + std::to_string(ignore) + "; " : "";
      support::write_file(dir_ / "run.sh",
                          "cd '" + dir_.string() + "'\n" + trap +
                              "a=$(stty -g)\n"
                              "sh -c 'echo $$ >pid; exec env COLORTERM=truecolor \"$0\" "
                              "--keys=keys.txt 2>err.txt' '" +
                              kTvkapp +
                              "'\n"
                              "s=$?\n"
                              "b=$(stty -g)\n"
                              "if [ \"$a\" = \"$b\" ]; then t=TTY-OK; else t=TTY-BAD; fi\n"
                              "printf 'DONE %s %s\\n' \"$s\" \"$t\"\n"
                              "sleep 600\n");
      tmux_.run("new-session -d -x 80 -y 25 'sh " + (dir_ / "run.sh").string() + "'");
      for (int n = 0; n < 200 && pid_ <= 0; ++n) {
        pid_ = std::atoi(read_file(dir_ / "pid").c_str());
        if (pid_ <= 0) std::this_thread::sleep_for(50ms);
      }
      ASSERT_GT(pid_, 0) << tmux_.screen();
      return;
    }
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      // Whatever the test was started with (a background job ignores SIGINT and SIGQUIT),
      // the program starts with every signal at its default but the one asked for.
      for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, sig == ignore ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err, 2);
      const char* shown = display_ == Shown::none ? "--display=none" : "--display=window";
      if (display_ == Shown::window) {
        setenv("DISPLAY", xvfb_->display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The libraries under SDL keep memory to the end, which a leak checker would blame
        // on the program.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      }
      execl(kTvkapp.c_str(), kTvkapp.c_str(), shown, "--keys=keys.txt", nullptr);
      _exit(127);
    }
  }

  // Waits until the program is stuck writing the snapshot: it waits for its next key.
  bool held() {
    for (int n = 0; n < 3000; ++n) {  // two and a half minutes: windows are slow under load
      int queued = 0;
      if (ioctl(fifo_, FIONREAD, &queued) == 0 && queued >= pipe_size_) return true;
      if (display_ != Shown::terminal && waitpid(pid_, &early_status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;  // it ended before getting there
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // start and held in one, and for a window that could not open on its X server (on a
  // machine shared with other X servers, a client may reach another server that claims the
  // same display number) a new try on another server, the first still holding its number.
  bool start_and_hold(const std::string& keys, int ignore = 0) {
    for (int attempt = 0;; ++attempt) {
      start(keys, ignore);
      if (testing::Test::HasFatalFailure()) return false;
      if (held()) return true;
      if (display_ != Shown::window || attempt == 2 ||
          words().find("cannot open a window") == std::string::npos) {
        return false;
      }
      close(fifo_);
      fifo_ = -1;
      std::error_code ec;
      fs::remove_all(dir_, ec);
      auto next = std::make_unique<support::Xvfb>();
      xvfb_ = std::move(next);
    }
  }

  // Lets the program go on: the snapshot is read to its end.
  void release() {
    fcntl(fifo_, F_SETFL, 0);
    char buf[4096];
    while (read(fifo_, buf, sizeof buf) > 0) {
    }
  }

  void send(int sig) { kill(pid_, sig); }

  // The end as the shell sees it: the exit status, or 128 plus the signal; -1 when it went on.
  int status() {
    if (display_ == Shown::terminal) {
      if (!tmux_.wait_for("DONE", 60)) return -1;
      const std::string s = tmux_.screen();
      return std::atoi(s.c_str() + s.find("DONE") + 5);
    }
    int st = 0;
    for (int n = 0; n < 600; ++n) {
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }

  // On the terminal: its modes as before, the main screen, the cursor shown.
  void expect_terminal_given_back() {
    if (display_ != Shown::terminal) return;
    EXPECT_NE(tmux_.screen().find("TTY-OK"), std::string::npos) << tmux_.screen();
    EXPECT_EQ(tmux_.run("display -p '#{alternate_on}'"), "0\n") << "still on the alternate screen";
    EXPECT_EQ(tmux_.run("display -p '#{cursor_flag}'"), "1\n") << "cursor left hidden";
  }

  void stop_x_server() { xvfb_.reset(); }

  std::string file() const { return read_file(dir_ / "jd-lit.app"); }
  std::string words() const { return read_file(dir_ / "err.txt"); }
  int early_status() const { return early_status_; }

 private:
  Shown display_;
  fs::path dir_;
  int fifo_ = -1;
  int pipe_size_ = 0;
  pid_t pid_ = -1;
  int early_status_ = 0;
  support::Tmux tmux_;
  std::unique_ptr<support::Xvfb> xvfb_;
};

// --- the table ---------------------------------------------------------------------------------

struct Case {
  Shown display;
  int sig;
  Place (*place)();
};

std::string case_name(const Case& c) {
  return std::string(shown_name(c.display)) + "_" + sigabbrev_np(c.sig) + "_" + c.place().name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << case_name(c);
}

std::vector<Case> every_case() {
  std::vector<Case> cases;
  for (Shown d : {Shown::none, Shown::terminal, Shown::window}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGUSR1, SIGXCPU}) {
      for (Place (*place)() : {at_question, at_yes_no, in_essay}) cases.push_back({d, sig, place});
    }
  }
  return cases;
}

class EndedFromOutside : public testing::TestWithParam<Case> {};

TEST_P(EndedFromOutside, KeepsWhatWasTypedAndGivesTheScreenBack) {
  const Case& c = GetParam();
  const Place place = c.place();
  AppRun run(c.display);
  if (const std::string why = run.unavailable(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(run.start_and_hold(place.keys))
      << "never got there: " << run.words() << " wait status " << run.early_status();
  if (c.display == Shown::none) {
    // Time stands still there: the signal comes while the program writes the snapshot, and
    // the next key is never typed.
    run.send(c.sig);
    run.release();
  } else {
    // It comes while the program really waits for its next key.
    run.release();
    std::this_thread::sleep_for(300ms);
    run.send(c.sig);
  }
  EXPECT_EQ(run.status(), 128 + c.sig);
  EXPECT_EQ(run.file(), place.file);
  EXPECT_EQ(run.words(), place.words);
  run.expect_terminal_given_back();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedFromOutside, testing::ValuesIn(every_case()),
                         [](const auto& p) { return case_name(p.param); });

// SIGKILL cannot be caught: what is on the disk is every answer given before it.
TEST(EndedFromOutside, KilledKeepsEveryAnswerGiven) {
  for (Place (*make)() : {at_question, at_yes_no, in_essay}) {
    const Place place = make();
    SCOPED_TRACE(place.name);
    AppRun run(Shown::none);
    if (const std::string why = run.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(run.start_and_hold(place.keys)) << run.words();
    run.send(SIGKILL);
    EXPECT_EQ(run.status(), 128 + SIGKILL);
    EXPECT_EQ(run.file(), place.killed_file);
  }
}

// The X server goes away while the essay is typed: the window display cannot unwind through
// Xlib, but the answers and the essay are kept all the same.
TEST(EndedFromOutside, LostXConnectionKeepsTheAnswersAndTheEssay) {
  const Place place = in_essay();
  AppRun run(Shown::window);
  if (const std::string why = run.unavailable(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(run.start_and_hold(place.keys)) << run.words();
  run.release();
  std::this_thread::sleep_for(300ms);
  run.stop_x_server();
  EXPECT_EQ(run.status(), 128 + SIGHUP);
  EXPECT_EQ(run.file(), place.file);
  EXPECT_EQ(run.words(), place.words);
}

// Started with a signal ignored (nohup, trap '' HUP), the program keeps ignoring it; other
// signals still end it in order.
TEST(EndedFromOutside, AnInheritedIgnoreIsKept) {
  for (Shown d : {Shown::none, Shown::terminal}) {
    SCOPED_TRACE(shown_name(d));
    const Place place = at_question();
    AppRun run(d);
    if (const std::string why = run.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(run.start_and_hold(place.keys, SIGHUP)) << run.words();
    run.send(SIGHUP);  // the first signal that comes in decides the status
    run.send(SIGTERM);
    run.release();
    EXPECT_EQ(run.status(), 128 + SIGTERM) << "the hang-up was not ignored";
    EXPECT_EQ(run.file(), place.file);
    run.expect_terminal_given_back();
  }
}

// Three applications in one run, ended by Ctrl-C in the third: after the screen is given back
// tvkapp names each file and says which are incomplete, and its status says it was
// interrupted.
TEST(ClosingWords, NameEveryApplicationOfTheRunAndCtrlCIsStatus130) {
  if (access(kTvkapp.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";
  const fs::path dir = support::temp_dir("/tmp/tvkapp-words.");
  ASSERT_FALSE(dir.empty());
  std::string all_answered;
  for (int i = 0; i < 12; ++i) all_answered += "Enter ";
  all_answered += "\"n\" \"n\" \"n\" ";
  for (int i = 0; i < 6; ++i) all_answered += "Enter ";
  support::write_file(dir / "keys.txt",
                      "Right Right Enter \"ab\" Enter " + all_answered +
                          "\"hi\" Ctrl-Z Space "  // saved
                          "Enter \"cd\" Enter " +
                          all_answered +
                          "Esc "                                                     // abandoned
                          "Enter \"ef\" Enter \"Jo\" Enter \"Qu\" Ctrl-C Enter\n");  // cut short
  const std::string command =
      "cd '" + dir.string() + "' && '" + kTvkapp + "' --display=none --keys=keys.txt 2>err.txt";
  const int rc = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 130);
  EXPECT_EQ(read_file(dir / "err.txt"),
            "tvkapp: application saved to ./ab-lit.app\n"
            "tvkapp: application left incomplete in ./cd-lit.app (essay abandoned)\n"
            "tvkapp: application left incomplete in ./ef-lit.app\n");
  EXPECT_EQ(read_file(dir / "ef-lit.app"),
            banner() + label("Real Name") + "Jo" + label("Handle") + "Qu");
  EXPECT_NE(read_file(dir / "ab-lit.app").find("\xFE Essay \xFE"), std::string::npos);
  EXPECT_EQ(read_file(dir / "cd-lit.app").find("\xFE Essay \xFE"), std::string::npos);
  fs::remove_all(dir);
}

// A disk that is really full (a tmpfs of one page, taken by another file, in a mount
// namespace of the test's own): the application is reported incomplete at once, before a
// question is asked, and the closing line says why. Skipped where mounting is not allowed.
TEST(ClosingWords, AReallyFullDiskIsReportedAtOnce) {
  if (access(kTvkapp.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";
  const fs::path dir = support::temp_dir("/tmp/tvkapp-full.");
  ASSERT_FALSE(dir.empty());
  fs::create_directory(dir / "disk");
  support::write_file(dir / "keys.txt", "Right Right Enter \"ab\" Enter snap:" +
                                            (dir / "shown.txt").string() + " Space Esc\n");
  const std::string inside =
      "mount -t tmpfs -o size=4k tmpfs disk 2>/dev/null || exit 99; cd disk"
      " && printf x >filler && '" +
      kTvkapp +
      "' --display=none --keys=../keys.txt 2>../err.txt; echo $? >../rc.txt;"
      " cat ab-lit.app >../file.txt";
  const std::string command =
      "cd '" + dir.string() + "' && unshare -m sh -c \"" + inside + "\" 2>/dev/null";
  const int rc = std::system(command.c_str());
  if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0 || !fs::exists(dir / "rc.txt")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  EXPECT_EQ(read_file(dir / "rc.txt"), "0\n");
  EXPECT_EQ(read_file(dir / "err.txt"),
            "tvkapp: application left incomplete in ./ab-lit.app (No space left on device)\n");
  EXPECT_EQ(read_file(dir / "file.txt"), "");
  EXPECT_NE(read_file(dir / "shown.txt").find("The application file ab-lit.app is incomplete"),
            std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
