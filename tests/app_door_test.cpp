// tvkapp served as a door to many at once: Debian's own sshd started by the test on a free
// port with its own host key and configuration (ForceCommand running the installed door
// wrapper), twenty clients over ssh -tt on terminals of different types, sizes and character
// sets; one telnet session through socket activation. Every application must come out whole
// in the spool, each the same bytes as a headless run of the same keys, and nothing may be
// left running. Skipped where the daemons are not installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pty.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;

const std::string kTvkapp = std::string(TVK_BINARY_DIR) + "/application/tvkapp";
const std::string kDoor = std::string(TVK_SOURCE_DIR) + "/packaging/door/door";

// The questions of each role after the general ones: 't' a text answer, 'y' a yes/no one.
constexpr const char* kRoleQuestions[6] = {"ttttt", "tttt", "tttttt",
                                           "tttt",  "y",    "tttttttttytttty"};

// One applicant: the role (0-5), the two letters and a name of their own, and what the
// keyboard sends for it, as a key script and as terminal bytes.
struct Applicant {
  int role;
  std::string letters;
  std::string name;

  std::string script() const {
    std::string k;
    for (int i = 0; i < role; ++i) k += "Right ";
    k += "Enter \"" + letters + "\" Enter \"" + name + "\" Enter ";
    for (int i = 0; i < 11; ++i) k += "Enter ";
    k += "\"n\" \"n\" \"n\" ";
    for (const char* q = kRoleQuestions[role]; *q; ++q) k += *q == 'y' ? "\"n\" " : "Enter ";
    return k + "\"Essay of " + name + "\" Ctrl-Z Space Esc\n";
  }
  // The same keys as a terminal sends them; the lone Esc at the end leaves the menu.
  std::string bytes() const {
    std::string b;
    for (int i = 0; i < role; ++i) b += "\x1b[C";
    b += "\r" + letters + "\r" + name + "\r" + std::string(11, '\r') + "nnn";
    for (const char* q = kRoleQuestions[role]; *q; ++q) b += *q == 'y' ? 'n' : '\r';
    return b + "Essay of " + name + "\x1a \x1b";
  }
};

// What a headless run of the same keys writes: the one file it makes.
std::string headless_file(const fs::path& dir, const Applicant& a) {
  fs::create_directories(dir);
  support::write_file(dir / "keys", a.script());
  const std::string command =
      "cd '" + dir.string() + "' && '" + kTvkapp + "' --display=none --keys=keys 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".app") return read_file(e.path());
  }
  return "";
}

int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(s);
    return -1;
  }
  close(s);
  return ntohs(addr.sin_port);
}

bool run_quiet(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The processes whose command line mentions text.
std::vector<std::string> processes_with(const std::string& text) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::to_string(getpid()) == pid) continue;
    std::string cmdline = read_file(e.path() / "cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(text) != std::string::npos) found.push_back(pid + ": " + cmdline);
  }
  return found;
}

// Resident memory of a process and all below it, in KiB, with how many there are.
struct Memory {
  long kib = 0;
  int processes = 0;
};
void add_tree(pid_t root, const std::string& only, Memory& m) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(e.path() / "status");
    std::string line, name;
    long ppid = -1, rss = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("PPid:", 0) == 0) ppid = std::atol(line.c_str() + 5);
      if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
    }
    if (ppid != root) continue;
    if (only.empty() || name == only) {
      m.kib += rss;
      ++m.processes;
    }
    add_tree(static_cast<pid_t>(std::stol(pid)), only, m);
  }
}

class Door : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kTvkapp.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";
    // The wrapper as installed: PREFIX/share/tvkapp/door beside PREFIX/bin/tvkapp.
    fs::create_directories(dir_.path / "prefix/bin");
    fs::create_directories(dir_.path / "prefix/share/tvkapp");
    fs::create_symlink(kTvkapp, dir_.path / "prefix/bin/tvkapp");
    fs::create_symlink(kDoor, dir_.path / "prefix/share/tvkapp/door");
    fs::create_directory(spool());
    fs::create_directory(dir_.path / "tmp");
  }
  fs::path spool() const { return dir_.path / "spool"; }
  std::string door_command() const {
    return "/usr/bin/env TMPDIR=" + (dir_.path / "tmp").string() + " " +
           (dir_.path / "prefix/share/tvkapp/door").string() + " " + spool().string();
  }
  // Every applicant's file is in the spool, complete, and the same as the headless run's.
  void expect_in_spool(const std::vector<Applicant>& applicants) {
    std::multiset<std::string> want, got;
    for (std::size_t i = 0; i < applicants.size(); ++i) {
      want.insert(headless_file(dir_.path / ("headless" + std::to_string(i)), applicants[i]));
    }
    for (const auto& e : fs::directory_iterator(spool())) {
      EXPECT_NE(e.path().extension(), ".part") << e.path();
      got.insert(read_file(e.path()));
    }
    EXPECT_EQ(got.size(), applicants.size());
    EXPECT_TRUE(got == want) << "the spool's files differ from the headless runs'";
    EXPECT_TRUE(fs::is_empty(dir_.path / "tmp")) << "a session's directory was left behind";
  }
  support::ScratchDir dir_{"/tmp/tvkapp-door."};
};

// An sshd of the test's own: its host key, its configuration, its port; ended with the test.
class Sshd {
 public:
  explicit Sshd(const fs::path& dir, const std::string& force_command) : dir_(dir) {
    port_ = free_port();
    if (port_ < 0) return;
    if (!run_quiet("ssh-keygen -q -t ed25519 -N '' -f '" + (dir / "host_key").string() + "'") ||
        !run_quiet("ssh-keygen -q -t ed25519 -N '' -f '" + (dir / "client_key").string() + "'")) {
      return;
    }
    fs::copy_file(dir / "client_key.pub", dir / "authorized_keys");
    const passwd* me = getpwuid(geteuid());
    if (me == nullptr) return;
    user_ = me->pw_name;
    std::ofstream(dir / "sshd_config")
        << "Port " << port_ << "\nListenAddress 127.0.0.1\n"
        << "HostKey " << (dir / "host_key").string() << "\n"
        << "PidFile " << (dir / "sshd.pid").string() << "\n"
        << "AuthorizedKeysFile " << (dir / "authorized_keys").string() << "\n"
        << "StrictModes no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
        << "UsePAM no\nPermitRootLogin " << (geteuid() == 0 ? "yes" : "no") << "\n"
        << "PermitTTY yes\nDisableForwarding yes\nAcceptEnv LANG LC_*\n"
        << "MaxStartups 64\nLogLevel ERROR\n"
        << "ForceCommand " << force_command << "\n";
    // As root sshd wants its privilege separation directory; where the system has none,
    // the test's sshd gets one in a /run of its own (a mount namespace) and nothing outside
    // is changed.
    std::string start = "exec /usr/sbin/sshd -D -e -f '" + (dir / "sshd_config").string() + "'";
    if (geteuid() == 0 && !fs::exists("/run/sshd")) {
      start =
          "unshare -m sh -c \"mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 "
          "/run/sshd && " +
          start + "\"";
    }
    pid_ = fork();
    if (pid_ == 0) {
      const std::string log = (dir / "sshd.log").string();
      execl("/bin/sh", "sh", "-c", (start + " 2>'" + log + "'").c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100 && !listening(); ++i) usleep(50'000);
  }
  ~Sshd() {
    if (pid_ > 0) {
      const std::string pid = read_file(dir_ / "sshd.pid");
      if (!pid.empty()) kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;

  bool listening() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return ok;
  }
  // The daemon's own process id (the one that listens), or -1.
  pid_t daemon_pid() const {
    const std::string pid = read_file(dir_ / "sshd.pid");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }
  std::vector<std::string> client() const {
    std::vector<std::string> argv = {"/usr/bin/ssh",
                                     "-F",
                                     "/dev/null",
                                     "-tt",
                                     "-i",
                                     (dir_ / "client_key").string(),
                                     "-o",
                                     "IdentitiesOnly=yes",
                                     "-o",
                                     "BatchMode=yes",
                                     "-o",
                                     "StrictHostKeyChecking=no",
                                     "-o",
                                     "UserKnownHostsFile=/dev/null",
                                     "-o",
                                     "LogLevel=ERROR",
                                     "-o",
                                     "ConnectTimeout=20",
                                     "-o",
                                     "SendEnv=LANG",
                                     "-p",
                                     std::to_string(port_),
                                     user_ + "@127.0.0.1"};
    return argv;
  }
  std::string log() const { return read_file(dir_ / "sshd.log"); }

 private:
  fs::path dir_;
  int port_ = -1;
  pid_t pid_ = -1;
  std::string user_;
};

TEST_F(Door, TwentyApplicantsAtOnceOverSsh) {
  if (access("/usr/sbin/sshd", X_OK) != 0 || access("/usr/bin/ssh", X_OK) != 0) {
    GTEST_SKIP() << "openssh-server or its client is not installed";
  }
  const Sshd sshd(dir_.path, door_command());
  if (!sshd.listening()) GTEST_SKIP() << "the test's sshd did not start: " << sshd.log();

  struct Terminal {
    const char* term;
    const char* lang;  // empty: none sent
    int columns, rows;
  };
  const Terminal kTerminals[] = {
      {"xterm-256color", "C.UTF-8", 80, 25},
      {"ansi", "C", 80, 25},
      {"linux", "C.UTF-8", 80, 25},
      {"vt100", "", 80, 24},
      {"screen", "C", 100, 30},
      {"xterm", "C.UTF-8", 132, 43},
      {"syncterm", "", 80, 25},
      {"ansi-bbs", "", 80, 25},
      {"rxvt", "C.UTF-8", 90, 26},
      {"tmux-256color", "C.UTF-8", 80, 25},
  };
  std::vector<Applicant> applicants;
  for (int i = 0; i < 20; ++i) {
    // The first five are the same writer's letters: jd-lit.app, jd2-lit.app, ... jd5.
    const int role = i < 5 ? 2 : i % 6;
    const std::string letters = i < 5 ? "jd" : std::string{char('a' + i), char('a' + i % 3)};
    applicants.push_back({role, letters, "Client " + std::to_string(i)});
  }

  std::vector<support::PtyRun> runs(applicants.size());
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < applicants.size(); ++i) {
    clients.emplace_back([&, i] {
      const Terminal& t = kTerminals[i % std::size(kTerminals)];
      std::vector<std::string> env = {std::string("TERM=") + t.term, "HOME=" + dir_.path.string()};
      if (t.lang[0] != '\0') env.push_back(std::string("LANG=") + t.lang);
      // The menu's last role is drawn: every key of the application, then Esc.
      // On a machine loaded with other work a connection has been seen to stall before
      // the session began: one that never showed the menu (so began no application) is
      // made again, once.
      for (int attempt = 0; attempt < 2; ++attempt) {
        runs[i] = support::run_on_pty(sshd.client(), env,
                                      {{"DISTRO", "", 0, 3000}, {"", applicants[i].bytes()}},
                                      t.columns, t.rows, 100);
        if (!runs[i].typed_at_s.empty()) break;
      }
    });
  }
  // A look while they wait at the menu (each waits 3 s there before it types): once every
  // session runs its tvkapp, or after a minute on a machine that is slow to start them.
  Memory sshd_mem, tvkapp_mem;
  for (int tries = 0; tries < 600; ++tries) {
    tvkapp_mem = {};
    add_tree(sshd.daemon_pid(), "tvkapp", tvkapp_mem);
    if (tvkapp_mem.processes == static_cast<int>(applicants.size())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  add_tree(sshd.daemon_pid(), "sshd", sshd_mem);
  for (std::thread& c : clients) c.join();

  std::vector<double> to_menu;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("client " + std::to_string(i) + " on " +
                 kTerminals[i % std::size(kTerminals)].term);
    EXPECT_EQ(runs[i].status, 0) << runs[i].output.substr(
        runs[i].output.size() > 400 ? runs[i].output.size() - 400 : 0);
    if (!runs[i].typed_at_s.empty()) to_menu.push_back(runs[i].typed_at_s[0]);
  }
  expect_in_spool(applicants);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(spool())) names.insert(e.path().filename());
  for (const char* n : {"jd-lit.app", "jd2-lit.app", "jd3-lit.app", "jd4-lit.app", "jd5-lit.app"}) {
    EXPECT_TRUE(names.count(n)) << n;
  }
  EXPECT_EQ(processes_with(spool().string()), std::vector<std::string>{})
      << "a session is still running";

  // The figures for the record (not checked: the machine is shared).
  std::sort(to_menu.begin(), to_menu.end());
  std::printf(
      "door over ssh: %zu clients, held at once at the menu: sshd %d processes %ld KiB (%ld KiB a "
      "session), tvkapp %d processes %ld KiB (%ld KiB a session); connect to role "
      "menu %.2f s median, %.2f s slowest\n",
      runs.size(), sshd_mem.processes, sshd_mem.kib, sshd_mem.kib / static_cast<long>(runs.size()),
      tvkapp_mem.processes, tvkapp_mem.kib, tvkapp_mem.kib / static_cast<long>(runs.size()),
      to_menu.empty() ? 0.0 : to_menu[to_menu.size() / 2], to_menu.empty() ? 0.0 : to_menu.back());
}

// One telnet session: systemd-socket-activate hands the connection to inetutils' telnetd,
// which runs the door in place of login; the terminal type arrives by TTYPE.
TEST_F(Door, OneApplicantOverTelnetBySocketActivation) {
  for (const char* p :
       {"/usr/sbin/telnetd", "/usr/bin/telnet", "/usr/bin/systemd-socket-activate"}) {
    if (access(p, X_OK) != 0) GTEST_SKIP() << p << " is not installed";
  }
  const int port = free_port();
  ASSERT_GT(port, 0);
  const pid_t activator = fork();
  if (activator == 0) {
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    execl("/usr/bin/systemd-socket-activate", "systemd-socket-activate", "-l", listen.c_str(), "-a",
          "--inetd", "/usr/sbin/telnetd", "-h", "-E", door_command().c_str(), nullptr);
    _exit(127);
  }
  usleep(300'000);
  const Applicant a{3, "tn", "Telnet Client"};
  const support::PtyRun run =
      support::run_on_pty({"/usr/bin/telnet", "127.0.0.1", std::to_string(port)}, {"TERM=ansi"},
                          {{"DISTRO", a.bytes()}}, 80, 25, 60);
  kill(activator, SIGTERM);
  waitpid(activator, nullptr, 0);
  EXPECT_EQ(run.typed_at_s.size(), 1u) << run.output;
  EXPECT_NE(run.output.find("tvkapp: application saved to " + spool().string() + "/tn-code.app"),
            std::string::npos)
      << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
  expect_in_spool({a});
  EXPECT_EQ(processes_with(spool().string()), std::vector<std::string>{});
}

// Without a terminal the wrapper says so and leaves nothing behind.
TEST_F(Door, TheWrapperWithoutATerminal) {
  const std::string command =
      door_command() + " </dev/null >/dev/null 2>'" + (dir_.path / "said").string() + "'";
  const int rc = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
  EXPECT_NE(read_file(dir_.path / "said").find("tvkapp needs a terminal"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_.path / "tmp"));
  EXPECT_TRUE(fs::is_empty(spool()));
}

}  // namespace
