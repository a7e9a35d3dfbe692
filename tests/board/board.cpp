#include "tests/board/board.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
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

uint64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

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

// In a child: becomes the board user, as the service's User= and Group= make it.
void BecomeBoardUser() {
  const struct passwd* pw = getpwnam(kUser);
  if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
    _exit(120);
}

}  // namespace

bool PlaceProgram() {
  const fs::path folder = fs::path(kProgram).parent_path();
  const fs::path telnetd = folder / "veqapp-telnetd";
  std::error_code ec, telnetd_ec;
  fs::create_directories(folder, ec);
  fs::copy_file(VEQAPP_BUILT, kProgram, fs::copy_options::overwrite_existing, ec);
  fs::copy_file(VEQ_BOARD_TEST_DIR "/veqapp-telnetd", telnetd, fs::copy_options::overwrite_existing,
                telnetd_ec);
  return !ec && !telnetd_ec && chmod(folder.c_str(), 0755) == 0 && chmod(kProgram, 0755) == 0 &&
         chmod(telnetd.c_str(), 0755) == 0;
}

std::string Source(int n) {
  return "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
}

Board::Board() {
  if (geteuid() != 0) {
    problem_ = "the board's tests make a system user and run sshd: they need root";
    return;
  }
  if (!getpwnam(kUser) &&
      Run(std::string("useradd --system --user-group --shell /bin/sh --no-create-home "
                      "--home-dir /tmp/veq-board-test ") +
          kUser) != 0) {
    problem_ = "useradd could not make the board user";
    return;
  }
  const struct passwd* pw = getpwnam(kUser);
  if (!pw || Run(std::string("passwd -d ") + kUser) != 0) {
    problem_ = "the board user cannot be given an empty password";
    return;
  }
  std::error_code ec;
  fs::remove_all(fs::path(kFolder).parent_path(), ec);
  fs::create_directories(kFolder);
  chmod(fs::path(kFolder).parent_path().c_str(), 0755);
  if (chown(kFolder, pw->pw_uid, pw->pw_gid) != 0 || chmod(kFolder, 02750) != 0)
    problem_ = "the reports' folder cannot be given to the board user";
  else if (!PlaceProgram())
    problem_ = "the build's veqapp cannot be put where the board user may run it";
}

Board::~Board() {
  if (geteuid() != 0 || !getpwnam(kUser)) return;
  // What a failed test left running of the board user's.
  for (const auto& [pid, name] : ProcessesOf(kUser)) kill(pid, SIGKILL);
  NoProcessesLeft(kUser, 5000);
  Run(std::string("userdel ") + kUser);
  std::error_code ec;
  fs::remove_all(fs::path(kFolder).parent_path(), ec);
}

std::vector<std::pair<pid_t, std::string>> ProcessesOf(const char* user) {
  std::vector<std::pair<pid_t, std::string>> found;
  const struct passwd* pw = getpwnam(user);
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

bool NoProcessesLeft(const char* user, int timeout_ms) {
  const uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  while (!ProcessesOf(user).empty()) {
    if (NowMs() > end) return false;
    usleep(50000);
  }
  return true;
}

std::vector<std::string> Reports() {
  return forms_test::NamesIn(kFolder);
}

Sshd::Sshd() {
  if (access("/usr/sbin/sshd", X_OK) != 0) {
    problem_ = "/usr/sbin/sshd is not installed (Debian's openssh-server)";
    return;
  }
  // The bound on logged-in callers, as the set-up puts it, for pam_limits in sshd's PAM session;
  // it counts the sessions of the login records, which sshd writes where the file is (systemd
  // makes it at boot; a container may have none).
  std::error_code ec;
  fs::copy_file(VEQ_BOARD_TEST_DIR "/limits.conf", kLimits, fs::copy_options::overwrite_existing,
                ec);
  if (ec) {
    problem_ = std::string("cannot put ") + kLimits + ": " + ec.message();
    return;
  }
  limits_ = true;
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
  int probe = Listen(port_);
  if (probe < 0) {
    problem_ = "no free port";
    return;
  }
  close(probe);
  const std::string config = dir_ + "/sshd_config";
  {
    std::ofstream out(config);
    out << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << dir_
        << "/host_key\nPidFile " << dir_ << "/sshd.pid\n"
        << "UsePAM yes\nPubkeyAuthentication no\nKbdInteractiveAuthentication no\n"
        << "LogLevel VERBOSE\n"
        << "Include " VEQ_BOARD_TEST_DIR "/sshd_config.conf\n";
  }
  if (Run("/usr/sbin/sshd -t -f " + config) != 0) {
    problem_ = "sshd -t refuses the configuration";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    FILE* log = std::fopen((dir_ + "/log").c_str(), "w");
    if (log) dup2(fileno(log), STDERR_FILENO);
    execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(), nullptr);
    _exit(127);
  }
  const uint64_t end = NowMs() + 10000;
  while (!Accepts(port_)) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "sshd ended at its start: " + Log();
      return;
    }
    if (NowMs() > end) {
      problem_ = "sshd does not accept connections: " + Log();
      return;
    }
    usleep(20000);
  }
}

Sshd::~Sshd() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
  if (limits_) unlink(kLimits);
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
  args.insert(args.end(),
              {"-F", "/dev/null", "-p", std::to_string(port_), std::string(kUser) + "@127.0.0.1"});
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

TelnetDoor::TelnetDoor() {
  std::istringstream unit(ReadFile(VEQ_BOARD_TEST_DIR "/veqapp-telnet@.service"));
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
        BecomeBoardUser();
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
  ASSERT_TRUE(t.WaitForText("VeQ Application Generator 1.21", 0, 0, kPageMs)) << t.Screen();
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
  EXPECT_EQ(t.Screen().find(kFolder), std::string::npos) << t.Screen();
  t.Send("x");
}

}  // namespace board_test
