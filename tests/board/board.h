// A board on this machine for the tests: the test's own system user with the shipped sshd_config
// snippet, a real sshd on a local port, a stand-in for the socket unit that runs the shipped
// telnet service's command for each connection, and callers that apply through them in
// pseudo-terminals read back by libvterm.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/forms/application_cases.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace board_test {

// How the folder of every board of the tests begins, whatever the rest of its name.
inline constexpr const char* kFolderPrefix = "/tmp/veq-board-";

// Caller n's own address of the loopback network (127.0.1.1, 127.0.1.2, ...), as callers on a
// board come from addresses of their own.
std::string Source(int n);

// The board's set-up files of the tests (the shipped ones' variants, packaging/CMakeLists.txt)
// with the names of a board of the tests' own put in: its user, and its folder, where the
// reports' folder is and the build's veqapp, runnable by anyone (the build tree may lie in a
// folder only its owner may enter). Written into that folder: sshd_config.conf,
// veqapp-telnet@.service, veqapp-telnetd, veqapp-shell and limits.conf. False when they cannot be.
bool PlaceSetupFiles(const std::string& folder, const std::string& user);

// The monotonic clock in milliseconds, for the tests' deadlines.
uint64_t NowMs();

// A board of the tests' own: a system user (no password, as the set-up says) and a folder with
// an empty reports' folder that the user owns and the set-up files that name them, for as long
// as this lives. The user's name and the folder are chosen when it is made, each checked free,
// so that runs at once on one machine never meet; at the end the user is removed again, its
// processes ended first, so that no account without a password stays on the machine, and the
// folder with it. Nothing else is touched.
class Board {
 public:
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  // Why there is no board (not root), "" when there is.
  const std::string& Problem() const { return problem_; }
  const std::string& User() const { return user_; }
  const std::string& Dir() const { return dir_; }
  // The reports' folder.
  std::string Folder() const { return dir_ + "/applications"; }
  // One of the set-up files.
  std::string SetupFile(const std::string& name) const { return dir_ + "/" + name; }
  // The names in the reports' folder, sorted (hidden ones included).
  std::vector<std::string> Reports() const;
  // The user's processes now: (process id, name).
  std::vector<std::pair<pid_t, std::string>> Processes() const;
  // Waits until the user has no process left; false on time-out.
  bool NoProcessesLeft(int timeout_ms) const;

 private:
  std::string user_, dir_, problem_;
  bool made_user_ = false;
};

// Where an Sshd of the board puts the board's bound on logged-in callers (its limits.conf), for
// pam_limits to read: a file of its own in limits.d, named after the board's user.
std::string LimitsFile(const Board& board);

// sshd on a port of 127.0.0.1 it was seen to listen on (another is tried when a port chosen
// free is taken meanwhile), with a throwaway host key, the board's snippet included, with PAM as
// Debian's sshd has it and the board's bound on logged-in callers.
class Sshd {
 public:
  explicit Sshd(const Board& board);
  ~Sshd();
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;
  // Why it did not start, "" when it runs.
  const std::string& Problem() const { return problem_; }
  // The arguments of ssh that call the board as the board user, options before the host.
  std::vector<std::string> SshArgs(const std::vector<std::string>& options = {"-tt"}) const;
  int Port() const { return port_; }
  std::string Log() const;
  // The listening daemon: every caller's processes on the board are its descendants.
  pid_t Pid() const { return pid_; }

 private:
  // Starts sshd on a port chosen free; false when it did not listen there.
  bool Start(const std::string& config_head);

  std::string user_;
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string limits_;  // the limits file put in place, "" when none
  bool utmp_made_ = false;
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
// 127.0.0.1, the board's telnet service's ExecStart, with the connection as its standard
// input and output, as the board user.
class TelnetDoor {
 public:
  explicit TelnetDoor(const Board& board);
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
