// Every signal that ends veqapp's terminal host gives the terminal back: the probe program runs
// in a pseudo-terminal read back through libvterm, gets a signal, and the line settings and the
// modes it switched on must be as before, whichever way it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

namespace fs = std::filesystem;

// The probe program in a fresh directory of its own.
class Probe {
 public:
  explicit Probe(const std::string& name) {
    char pattern[] = "/tmp/veq-signal-XXXXXX";
    directory_ = mkdtemp(pattern);
    PtyOptions options;
    options.Args = {name, directory_ + "/lines"};
    options.Directory = directory_;
    pty_ = std::make_unique<PtyTerminal>(VEQ_PROBE_PATH, options);
  }
  ~Probe() {
    pty_.reset();
    std::error_code ec;
    fs::remove_all(directory_, ec);
  }
  PtyTerminal& T() { return *pty_; }
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  std::unique_ptr<PtyTerminal> pty_;
};

// No core files from the signals whose default action dumps core.
class NoCoreFiles : public testing::Environment {
 public:
  void SetUp() override {
    rlimit none{};
    getrlimit(RLIMIT_CORE, &none);
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
  }
};
const testing::Environment* const kNoCoreFiles = testing::AddGlobalTestEnvironment(new NoCoreFiles);

// The terminal as it was before the program: line settings, normal screen, cursor shown, and
// the sequences that switch off what the program switched on.
void ExpectRestored(PtyTerminal& t) {
  EXPECT_TRUE(SameSettings(t.Settings(), t.InitialSettings()));
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
  const std::string& out = t.Output();
  for (const char* off :
       {"\x1b[?1049l", "\x1b[?1006l\x1b[?1003l\x1b[?1000l", "\x1b[?2004l", "\x1b[?7h", "\x1b[0m"})
    EXPECT_NE(out.find(off), std::string::npos) << "no " << off + 1;
}

enum class Outcome { EndRequest, Ends, DumpsCore, Ignored };

struct SignalCase {
  const char* Name;
  int Sig;  // for the real-time signals, from SIGRTMIN
  Outcome What;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.Name;
}

int Number(const SignalCase& c) {
  std::string name = c.Name;
  if (name.rfind("RTMAX", 0) == 0) return SIGRTMAX;
  if (name.rfind("RTMIN", 0) == 0) return SIGRTMIN + c.Sig;
  return c.Sig;
}

class EveryEndingSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EveryEndingSignal, RestoresTheTerminalThenEndsWith128PlusTheSignal) {
  const SignalCase& c = GetParam();
  int sig = Number(c);
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Pump(100);
  ASSERT_TRUE(p.T().AltScreen());
  p.T().ClearOutput();
  p.T().Signal(sig);
  if (c.What == Outcome::Ignored) {
    p.T().Pump(300);
    EXPECT_FALSE(p.T().Exited()) << "ignored";
    EXPECT_TRUE(p.T().AltScreen());
    p.T().Signal(SIGTERM);
    sig = SIGTERM;
  }
  // Ended by _exit or by the default action: the shell reports 128 + the signal either way.
  EXPECT_EQ(p.T().WaitExit(), 128 + sig);
  // The core-dumping signals end it by their default action, so that a core can be had; the
  // others by the handler's own exit with that code.
  EXPECT_EQ(p.T().EndingSignal(), c.What == Outcome::DumpsCore ? sig : 0);
  p.T().Pump(50);
  ExpectRestored(p.T());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EveryEndingSignal,
    testing::Values(
        SignalCase{"TERM", SIGTERM, Outcome::EndRequest},
        SignalCase{"HUP", SIGHUP, Outcome::EndRequest},
        SignalCase{"INT", SIGINT, Outcome::EndRequest},
        SignalCase{"QUIT", SIGQUIT, Outcome::EndRequest},
        SignalCase{"USR1", SIGUSR1, Outcome::Ends}, SignalCase{"USR2", SIGUSR2, Outcome::Ends},
        SignalCase{"ALRM", SIGALRM, Outcome::Ends}, SignalCase{"VTALRM", SIGVTALRM, Outcome::Ends},
        SignalCase{"PROF", SIGPROF, Outcome::Ends}, SignalCase{"IO", SIGIO, Outcome::Ends},
        SignalCase{"PWR", SIGPWR, Outcome::Ends}, SignalCase{"STKFLT", SIGSTKFLT, Outcome::Ends},
        SignalCase{"RTMIN", 0, Outcome::Ends}, SignalCase{"RTMIN5", 5, Outcome::Ends},
        SignalCase{"RTMAX", 0, Outcome::Ends}, SignalCase{"XCPU", SIGXCPU, Outcome::DumpsCore},
        SignalCase{"SYS", SIGSYS, Outcome::DumpsCore},
        SignalCase{"TRAP", SIGTRAP, Outcome::DumpsCore},
        SignalCase{"ABRT", SIGABRT, Outcome::DumpsCore},
        SignalCase{"BUS", SIGBUS, Outcome::DumpsCore},
        SignalCase{"FPE", SIGFPE, Outcome::DumpsCore},
        SignalCase{"ILL", SIGILL, Outcome::DumpsCore},
        SignalCase{"SEGV", SIGSEGV, Outcome::DumpsCore},
        SignalCase{"PIPE", SIGPIPE, Outcome::Ignored},
        SignalCase{"XFSZ", SIGXFSZ, Outcome::Ignored}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.Name); });

// Whether the program is blocked in write(2) now.
bool BlockedInWrite(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  in >> number;
  return in && number == SYS_write;
}

// A terminal that has stopped reading (its buffers full, the program blocked writing to it):
// one SIGTERM still ends the program, with its line settings given back, and the output that
// could not go is dropped for the sequences that give the modes back, which the terminal reads
// once it reads again.
TEST(StalledTerminal, OneTerminateEndsTheProgram) {
  Probe p("flood");
  ASSERT_TRUE(p.T().WaitForText("flood", 0, 0));
  // Read nothing from now on, until the program blocks.
  bool blocked = false;
  for (int i = 0; i < 1000 && !blocked; ++i) {
    struct timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
    blocked = BlockedInWrite(p.T().Pid());
  }
  ASSERT_TRUE(blocked) << "the program never blocked writing";
  p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExitUnread(5000), 128 + SIGTERM);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  // Once the terminal reads again, what it reads ends with its modes given back.
  p.T().Pump(300);
  ExpectRestored(p.T());
  EXPECT_NE(p.T().Output().find("\x1b[23;2t"), std::string::npos) << "the title popped";
}

// How often text stands in s.
int Count(const std::string& s, const std::string& text) {
  int n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
  return n;
}

struct StopCase {
  const char* Name;
  int Sig;
  bool Restores;  // SIGSTOP cannot be caught: nothing is given back while stopped
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.Name;
}

class EveryStop : public testing::TestWithParam<StopCase> {};

// Stopped and continued by a job-control shell's signals: every stopping signal that can be
// caught gives the terminal back while the program is stopped (SIGSTOP, which cannot be, leaves
// raw mode in place, in which a read still waits for a key), the resume takes it again, and
// the window title is pushed exactly as often as it is popped, so that the user's comes back.
TEST_P(EveryStop, GivesTheTerminalBackAndPairsTheTitlesPushesWithPops) {
  const StopCase& c = GetParam();
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Pump(100);
  p.T().Signal(c.Sig);
  ASSERT_TRUE(p.T().WaitFor([&] { return p.T().Stopped(); }, 5000)) << "not stopped";
  p.T().Pump(100);
  if (c.Restores) {
    EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
    EXPECT_FALSE(p.T().AltScreen());
    EXPECT_TRUE(p.T().CursorVisible());
  }
  // The shell that has the terminal meanwhile waits for a key at its prompt, whether or not the
  // settings could be given back: none reads the end of its input and exits.
  EXPECT_TRUE(p.T().ReadWouldWait()) << "a shell reading the terminal now reads end-of-file";
  p.T().Signal(SIGCONT);
  ASSERT_TRUE(p.T().WaitFor([&] { return !p.T().Stopped() && p.T().AltScreen(); }, 5000));
  EXPECT_TRUE(p.T().WaitForText("idle", 0, 0)) << p.T().Screen();
  EXPECT_FALSE(SameSettings(p.T().Settings(), p.T().InitialSettings())) << "raw again";
  p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGTERM);
  p.T().Pump(50);
  ExpectRestored(p.T());
  const std::string& out = p.T().Output();
  EXPECT_GE(Count(out, "\x1b[22;2t"), 1);
  EXPECT_EQ(Count(out, "\x1b[22;2t"), Count(out, "\x1b[23;2t")) << "pushes and pops of the title";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, EveryStop,
    testing::Values(StopCase{"TSTP", SIGTSTP, true}, StopCase{"TTIN", SIGTTIN, true},
                    StopCase{"TTOU", SIGTTOU, true}, StopCase{"STOP", SIGSTOP, false}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.Name); });

// A terminal that has stopped taking output while keys queue up: one SIGTERM ends the program
// at once, though each key that does not fit the PC's buffer would ring the bell that the
// terminal does not take (a tenth of a second each once the end has begun); once the terminal
// goes on, it reads its modes given back.
TEST(StalledTerminal, OneTerminateEndsTheProgramBeforeTheKeysQueuedBehindIt) {
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Pump(100);
  p.T().StopOutput(true);
  p.T().Send(std::string(600, 'x'));
  bool blocked = false;
  for (int i = 0; i < 1000 && !blocked; ++i) {
    struct timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
    blocked = BlockedInWrite(p.T().Pid());
  }
  ASSERT_TRUE(blocked) << "the program never blocked ringing the bell";
  p.T().Signal(SIGTERM);
  const int code = p.T().WaitExitUnread(15000);
  p.T().StopOutput(false);
  EXPECT_EQ(code, 128 + SIGTERM) << "still taking the keys";
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  p.T().Pump(300);
  ExpectRestored(p.T());
  EXPECT_NE(p.T().Output().find("\x1b[23;2t"), std::string::npos) << "the title popped";
}

// A file-size limit reached while writing the report is a disk write error (101): the program
// ends with the run-time error report, no file is left and the terminal is given back.
TEST(FileSizeLimit, TheReportFailsWithError101) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  Probe p("report");  // the program inherits the limit
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(p.T().WaitExit(), 101);
  p.T().Pump(50);
  ExpectRestored(p.T());
  EXPECT_NE(p.T().Screen().find("Runtime error 101: "), std::string::npos) << p.T().Screen();
  int files = 0;
  for (const auto& e : fs::directory_iterator(p.Directory()))
    files += e.path().filename() != "lines";
  EXPECT_EQ(files, 0) << "no report and no temporary file";
}

}  // namespace
}  // namespace terminal_test
