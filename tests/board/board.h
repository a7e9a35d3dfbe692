// A board on this machine for the tests: the test's own system user with the shipped sshd_config
// snippet, a real sshd on a local port, a stand-in for the socket unit that runs the shipped
// telnet service's command for each connection, and callers that apply through them in
// pseudo-terminals read back by libvterm.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/forms/application_cases.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace board_test {

// As the test variants of the shipped set-up files name them (packaging/CMakeLists.txt).
inline constexpr const char* kUser = "veqboardtest";
inline constexpr const char* kFolder = "/tmp/veq-board-test/applications";
// The build's veqapp as the tests' snippet and units name it: beside the folder, since the
// build tree may lie in a folder only its owner may enter.
inline constexpr const char* kProgram = "/tmp/veq-board-test/veqapp";
// Puts the build's veqapp there, runnable by anyone, and the telnet service's program beside it;
// false when it cannot.
bool PlaceProgram();
// The test's bound on logged-in callers (the shipped limits.conf for its user), where pam_limits
// reads it while an Sshd runs.
inline constexpr const char* kLimits = "/etc/security/limits.d/veqboardtest.conf";

// Caller n's own address of the loopback network (127.0.1.1, 127.0.1.2, ...), as callers on a
// board come from addresses of their own.
std::string Source(int n);

// The board user (no password, as the set-up says) and an empty reports' folder that it owns,
// for as long as this lives: the user is removed again at the end, its processes ended first,
// so that no account without a password stays on the machine.
class Board {
 public:
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  // Why there is no board (not root), "" when there is.
  const std::string& Problem() const { return problem_; }

 private:
  std::string problem_;
};

// The user's processes now: (process id, name).
std::vector<std::pair<pid_t, std::string>> ProcessesOf(const char* user);
// Waits until the user has no process left; false on time-out.
bool NoProcessesLeft(const char* user, int timeout_ms);

// The names in the reports' folder, sorted (hidden ones included).
std::vector<std::string> Reports();

// sshd on a free port of 127.0.0.1 with a throwaway host key, the shipped snippet included, with
// PAM as Debian's sshd has it and the shipped bound on logged-in callers.
class Sshd {
 public:
  Sshd();
  ~Sshd();
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;
  // Why it did not start, "" when it runs.
  const std::string& Problem() const { return problem_; }
  // The arguments of ssh that call the board as the board user, options before the host.
  std::vector<std::string> SshArgs(const std::vector<std::string>& options = {"-tt"}) const;
  int Port() const { return port_; }
  std::string Log() const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool limits_ = false, utmp_made_ = false;
  std::string problem_;
};

// A caller through ssh in a terminal of its own (80 x 25), with these options before the host.
std::unique_ptr<terminal_test::PtyTerminal> SshCaller(const Sshd& sshd,
                                                      const std::vector<std::string>& options);
// Callers from addresses of their own (Source(0), Source(1), ...), coming in a few at a time as
// sshd's bound on connections still logging in lets them: each group on the title page before
// the next calls.
std::vector<std::unique_ptr<terminal_test::PtyTerminal>> SshCallers(const Sshd& sshd, int count);

// What systemd's socket unit with Accept=yes does: for each connection on a free port of
// 127.0.0.1, the shipped telnet service's ExecStart, with the connection as its standard
// input and output, as the board user.
class TelnetDoor {
 public:
  TelnetDoor();
  ~TelnetDoor();
  TelnetDoor(const TelnetDoor&) = delete;
  TelnetDoor& operator=(const TelnetDoor&) = delete;
  const std::string& Problem() const { return problem_; }
  int Port() const { return port_; }
  // The service's command as systemd would run it.
  const std::vector<std::string>& Command() const { return command_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::vector<std::string> command_;
  std::string problem_;
};

// The application of caller n: a position's case with a handle of the caller's own, dated today.
forms_test::ApplicationCase CallerCase(int n);
// The handle of caller n (letters only, as the field takes).
std::string CallerHandle(int n);

// From the title page to the form's first field open, for the position.
void OpenForm(terminal_test::PtyTerminal& t, int position);
// The whole application, the closing pages, the line that says it was received and the end of
// the run (exit status 0).
void Apply(terminal_test::PtyTerminal& t, const forms_test::ApplicationCase& c);

// What the caller reads once the run is over and the terminal theirs again.
inline constexpr const char* kReceivedLine = "received by the VeQ group";
inline constexpr const char* kNotDeliveredLine = "could not be delivered. Please try again later.";
// Waits for the closing line on the caller's own screen (which names no path), then ends its
// hold with a key.
void AwaitClosingLine(terminal_test::PtyTerminal& t, const char* line);

}  // namespace board_test
