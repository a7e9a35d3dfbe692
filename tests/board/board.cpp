#include "tests/board/board.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "screen/screen_images.h"
#include "tests/forms/application_driver.h"
#include "tests/forms/terminal_typing.h"

namespace board_test {
namespace {

namespace fs = std::filesystem;
using terminal_test::PtyTerminal;

// Generous: fifty callers at once share the machine with the other tests.
constexpr int kPageMs = 60000;

int Run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A listening socket on a free port of 127.0.0.1; its port in port.
int Listen(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// The words of a systemd command line: separated by blanks, a word in double quotes whole.
std::vector<std::string> UnitWords(const std::string& line) {
  std::vector<std::string> words;
  for (size_t at = 0; at < line.size();) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    size_t end;
    if (line[at] == '"') {
      end = line.find('"', at + 1);
      words.push_back(line.substr(at + 1, end - at - 1));
      at = end == std::string::npos ? line.size() : end + 1;
    } else {
      end = line.find(' ', at);
      words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? line.size() : end;
    }
  }
  return words;
}

// The user's processes now: (process id, name).
std::vector<std::pair<pid_t, std::string>> ProcessesOf(const std::string& user) {
  std::vector<std::pair<pid_t, std::string>> found;
  const struct passwd* pw = getpwnam(user.c_str());
  if (!pw) return found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream status(ReadFile(entry.path() / "status"));
    std::string line, process;
    bool theirs = false;
    while (std::getline(status, line)) {
      if (line.rfind("Name:\t", 0) == 0) process = line.substr(6);
      if (line.rfind("Uid:\t", 0) == 0) theirs = std::atoi(line.c_str() + 5) == int(pw->pw_uid);
    }
    if (theirs) found.push_back({std::atoi(name.c_str()), process});
  }
  return found;
}

// In a child: becomes the board user, as the service's User= and Group= make it.
void BecomeUser(const std::string& user) {
  const struct passwd* pw = getpwnam(user.c_str());
  if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
    _exit(120);
}

// The names the test variants of the set-up files were made with (packaging/CMakeLists.txt),
// which a board of the tests replaces with its own.
constexpr const char* kBuiltUser = "veqboardtest";
constexpr const char* kBuiltDir = "/tmp/veq-board-test";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A name for a board user no account has: the process's own number and a count, so that no
// other run on the machine takes it at the same time; useradd, which refuses a name that is
// taken, is the check.
std::string CandidateUser(int attempt) {
  static int boards = 0;
  return "veqbt" + std::to_string(getpid()) + "-" + std::to_string(boards++) +
         (attempt ? "-" + std::to_string(attempt) : "");
}

}  // namespace

uint64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

std::string Source(int n) {
  return "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
}

bool PlaceSetupFiles(const std::string& folder, const std::string& user) {
  std::error_code ec;
  for (const char* name : {"sshd_config.conf", "veqapp-telnet@.service", "veqapp-telnetd",
                           "veqapp-shell", "limits.conf"}) {
    const std::string text =
        Replaced(Replaced(ReadFile(std::string(VEQ_BOARD_TEST_DIR "/") + name), kBuiltUser, user),
                 kBuiltDir, folder);
    std::ofstream out(folder + "/" + name);
    out << text;
    if (text.empty() || !out) return false;
  }
  const std::string program = folder + "/veqapp";
  fs::copy_file(VEQAPP_BUILT, program, fs::copy_options::overwrite_existing, ec);
  return !ec && chmod(folder.c_str(), 0755) == 0 && chmod(program.c_str(), 0755) == 0 &&
         chmod((folder + "/veqapp-telnetd").c_str(), 0755) == 0;
}

Board::Board() {
  if (geteuid() != 0) {
    problem_ = "the board's tests make a system user and run sshd: they need root";
    return;
  }
  std::string pattern = std::string(kFolderPrefix) + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    problem_ = "no folder for the board";
    return;
  }
  dir_ = pattern;
  for (int attempt = 0; attempt < 10 && !made_user_; ++attempt) {
    user_ = CandidateUser(attempt);
    made_user_ = Run("useradd --system --user-group --shell /bin/sh --no-create-home --home-dir " +
                     dir_ + " " + user_) == 0;
  }
  if (!made_user_) {
    problem_ = "useradd could not make a board user";
    return;
  }
  const struct passwd* pw = getpwnam(user_.c_str());
  if (!pw || Run("passwd -d " + user_) != 0) {
    problem_ = "the board user cannot be given an empty password";
    return;
  }
  const std::string folder = Folder();
  if (mkdir(folder.c_str(), 0700) != 0 || chown(folder.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
      chmod(folder.c_str(), 02750) != 0)
    problem_ = "the reports' folder cannot be given to the board user";
  else if (!PlaceSetupFiles(dir_, user_))
    problem_ =
        "the set-up files and the build's veqapp cannot be put where the board user may "
        "run them";
}

Board::~Board() {
  if (made_user_) {
    // What a failed test left running of the board user's.
    for (const auto& [pid, name] : Processes()) kill(pid, SIGKILL);
    NoProcessesLeft(5000);
    Run("userdel " + user_);
  }
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::vector<std::string> Board::Reports() const {
  return forms_test::NamesIn(Folder());
}

std::vector<std::pair<pid_t, std::string>> Board::Processes() const {
  return ProcessesOf(user_);
}

bool Board::NoProcessesLeft(int timeout_ms) const {
  const uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  while (!Processes().empty()) {
    if (NowMs() > end) return false;
    usleep(50000);
  }
  return true;
}

std::string LimitsFile(const Board& board) {
  return "/etc/security/limits.d/" + board.User() + ".conf";
}

Sshd::Sshd(const Board& board) : user_(board.User()) {
  if (access("/usr/sbin/sshd", X_OK) != 0) {
    problem_ = "/usr/sbin/sshd is not installed (Debian's openssh-server)";
    return;
  }
  // The bound on logged-in callers, as the set-up puts it, for pam_limits in sshd's PAM session;
  // it counts the sessions of the login records, which sshd writes where the file is (systemd
  // makes it at boot; a container may have none).
  std::error_code ec;
  const std::string limits = LimitsFile(board);
  fs::copy_file(board.SetupFile("limits.conf"), limits, ec);
  if (ec) {
    problem_ = "cannot put " + limits + ": " + ec.message();
    return;
  }
  limits_ = limits;
  if (access("/run/utmp", F_OK) != 0) {
    const struct group* utmp = getgrnam("utmp");
    int fd = open("/run/utmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    if (fd < 0 || fchown(fd, 0, utmp ? utmp->gr_gid : 0) != 0) {
      if (fd >= 0) close(fd);
      problem_ = "cannot make the login records' /run/utmp";
      return;
    }
    close(fd);
    utmp_made_ = true;
  }
  char pattern[] = "/tmp/veq-sshd-XXXXXX";
  dir_ = mkdtemp(pattern);
  // Privilege separation needs its empty directory.
  mkdir("/run/sshd", 0755);
  if (Run("ssh-keygen -q -t ed25519 -N '' -f " + dir_ + "/host_key") != 0) {
    problem_ = "ssh-keygen could not make a host key";
    return;
  }
  std::ostringstream head;
  head << "ListenAddress 127.0.0.1\nHostKey " << dir_ << "/host_key\nPidFile " << dir_
       << "/sshd.pid\n"
       << "UsePAM yes\nPubkeyAuthentication no\nKbdInteractiveAuthentication no\n"
       << "LogLevel VERBOSE\n"
       << "Include " << board.SetupFile("sshd_config.conf") << "\n";
  // A port found free may be taken by another program before sshd binds it: sshd then ends,
  // and another port is tried.
  for (int attempt = 0; attempt < 5 && problem_.empty(); ++attempt)
    if (Start(head.str())) return;
  if (problem_.empty()) problem_ = "sshd found no free port: " + Log();
}

bool Sshd::Start(const std::string& config_head) {
  int probe = Listen(port_);
  if (probe < 0) {
    problem_ = "no free port";
    return false;
  }
  close(probe);
  const std::string config = dir_ + "/sshd_config";
  {
    std::ofstream out(config);
    out << "Port " << port_ << "\n" << config_head;
  }
  if (Run("/usr/sbin/sshd -t -f " + config) != 0) {
    problem_ = "sshd -t refuses the configuration";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    FILE* log = std::fopen((dir_ + "/log").c_str(), "w");
    if (log) dup2(fileno(log), STDERR_FILENO);
    // A caller's process whose parent ended without waiting for it is the daemon's to wait
    // for, not init's: every process of the board is counted in the daemon's children's times.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(), nullptr);
    _exit(127);
  }
  // Listening on the port itself, as its log says, and not another program that took it.
  const std::string listening = "Server listening on 127.0.0.1 port " + std::to_string(port_) + ".";
  const uint64_t end = NowMs() + 10000;
  while (Log().find(listening) == std::string::npos || !Accepts(port_)) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (NowMs() > end) {
      problem_ = "sshd does not accept connections: " + Log();
      return false;
    }
    usleep(20000);
  }
  return true;
}

Sshd::~Sshd() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
  if (!limits_.empty()) unlink(limits_.c_str());
  if (utmp_made_) unlink("/run/utmp");
}

std::string Sshd::Log() const {
  return ReadFile(dir_ + "/log");
}

std::vector<std::string> Sshd::SshArgs(const std::vector<std::string>& options) const {
  std::vector<std::string> args = options;
  for (const char* option : {"StrictHostKeyChecking=no", "UserKnownHostsFile=/dev/null",
                             "GlobalKnownHostsFile=/dev/null", "LogLevel=ERROR", "BatchMode=yes",
                             "PubkeyAuthentication=no", "IdentityAgent=none"}) {
    args.push_back("-o");
    args.push_back(option);
  }
  args.insert(args.end(), {"-F", "/dev/null", "-p", std::to_string(port_), user_ + "@127.0.0.1"});
  return args;
}

std::unique_ptr<PtyTerminal> SshCaller(const Sshd& sshd, const std::vector<std::string>& options) {
  terminal_test::PtyOptions o;
  o.Args = sshd.SshArgs(options);
  o.ColorTerm = "";  // ssh passes TERM alone
  return std::make_unique<PtyTerminal>("/usr/bin/ssh", o);
}

std::vector<std::unique_ptr<PtyTerminal>> SshCallers(const Sshd& sshd, int count) {
  constexpr int kAtATime = 8;  // below the shipped MaxStartups' start of 10
  std::vector<std::unique_ptr<PtyTerminal>> callers;
  for (int i = 0; i < count; ++i) {
    callers.push_back(SshCaller(sshd, {"-tt", "-b", Source(i)}));
    if ((i + 1) % kAtATime != 0 && i + 1 != count) continue;
    for (size_t j = callers.size() - static_cast<size_t>(i % kAtATime + 1); j < callers.size(); ++j)
      EXPECT_TRUE(callers[j]->WaitForText("VeQ Application Generator 1.21", 0, 0, kPageMs))
          << "caller " << j << callers[j]->Screen();
  }
  return callers;
}

TelnetDoor::TelnetDoor(const Board& board) {
  std::istringstream unit(ReadFile(board.SetupFile("veqapp-telnet@.service")));
  for (std::string line; std::getline(unit, line);)
    if (line.rfind("ExecStart=", 0) == 0) command_ = UnitWords(line.substr(10));
  // A leading "-": the service's failure is not the unit's.
  if (!command_.empty() && command_[0][0] == '-') command_[0].erase(0, 1);
  if (command_.empty() || access(command_[0].c_str(), X_OK) != 0) {
    problem_ = "the telnet daemon is not installed (Debian's inetutils-telnetd)";
    return;
  }
  int listener = Listen(port_);
  if (listener < 0) {
    problem_ = "no free port";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    signal(SIGCHLD, SIG_IGN);  // the services are not waited for
    for (;;) {
      int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      if (fork() == 0) {
        setsid();
        BecomeUser(board.User());
        umask(027);
        dup2(connection, STDIN_FILENO);
        dup2(connection, STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        if (chdir("/") != 0) _exit(121);
        std::vector<char*> argv;
        for (std::string& word : command_) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
      }
      close(connection);
    }
  }
  close(listener);
}

TelnetDoor::~TelnetDoor() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string CallerHandle(int n) {
  return std::string("Caller") + static_cast<char>('A' + n / 26 % 26) +
         static_cast<char>('A' + n % 26);
}

forms_test::ApplicationCase CallerCase(int n) {
  const auto& cases = forms_test::ApplicationCases();
  forms_test::ApplicationCase c = cases[static_cast<size_t>(n) % cases.size()];
  c.Answers[0] = CallerHandle(n);
  c.Report[1] = forms_test::TodaysDateLine();
  c.Report[4] = "Handle: " + CallerHandle(n);
  return c;
}

void OpenForm(PtyTerminal& t, int position) {
  using namespace forms_test;
  // The start-up line, or the title page that comes after it: with many callers on the machine
  // a caller's terminal may read the two in one go and never show the line alone.
  ASSERT_TRUE(t.WaitFor(
      [&] {
        return t.RowText(0).rfind("VeQ Application Generator 1.21", 0) == 0 ||
               ShowsImageGlyphs(t, TitleScreen);
      },
      kPageMs))
      << t.Screen();
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, TitleScreen, "the title page", kPageMs));
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("About VeQ", 35, 12, kPageMs)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kDown);
  t.Send(kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", 12, 1, kPageMs)) << t.Screen();
  t.WaitQuiet(300);
  for (int i = 1; i < position; ++i) SendUntilTaken(t, kDown);
  SendUntilTaken(t, kEnter);
  const FormLayout& form = LayoutOf(position);
  ASSERT_TRUE(t.WaitForText(std::string(form.Title), form.TitleCol - 1, 10, kPageMs)) << t.Screen();
}

void Apply(PtyTerminal& t, const forms_test::ApplicationCase& c) {
  using namespace forms_test;
  ASSERT_NO_FATAL_FAILURE(OpenForm(t, c.Position));
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(t, c, false));
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, ThanksScreen, "the thank-you page", kPageMs));
  SendUntilTaken(t, kEnter);
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, BoardScreen, "the board page", kPageMs));
  SendUntilTaken(t, " ");
  ASSERT_NO_FATAL_FAILURE(AwaitClosingLine(t, kReceivedLine));
  EXPECT_EQ(t.WaitExit(kPageMs), 0) << c.Answers[0];
}

void AwaitClosingLine(PtyTerminal& t, const char* line) {
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find(line) != std::string::npos; }, kPageMs))
      << t.Screen();
  EXPECT_FALSE(t.AltScreen());
  EXPECT_EQ(t.Screen().find(kFolderPrefix), std::string::npos) << t.Screen();
  t.Send("x");
}

}  // namespace board_test
