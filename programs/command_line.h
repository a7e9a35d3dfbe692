// The command line of the programs: --home, --help and --version, a program's own options
// (veqapp's: terminal_command_line.h), and a usage error for anything else, all answered before
// the terminal is taken or a window opens, so that they work without a terminal (veqapp
// --version | cat). The exit codes of both programs are documented here once. It links no host.
#pragma once

#include "platform/exit_codes.h"

namespace pc {

enum class Program { Terminal, Window };

const char* ProgramName(Program program);
const char* ProjectVersion();

// The usage text --help prints.
const char* HelpText(Program program);

// What the command line asks of a run of either program.
struct RunRequest {
  bool Home = false;  // --home: work in the user's home folder (the desktop entry's start)
};

// A program's own options, beyond those every program takes.
class ProgramOptions {
 public:
  // The option at argv[i]: 1 when it is one of them (i moved past a value given apart), 0 when
  // it is none, or the exit code of the usage error it has said, negated.
  virtual int Take(int argc, const char* const* argv, int& i) = 0;
  // Once every argument is taken, for a run (no --help, no --version): -1, or the exit code of
  // the usage error it has said.
  virtual int Complete() = 0;

 protected:
  ~ProgramOptions() = default;
};

// Answers the arguments (after the program's name), the program's own options taken by own
// (none: the program has none): -1 when the program is to run, as run and own say; else the exit
// code after printing the help (stdout, 0), the version (stdout, 0) or a usage error (stderr,
// 2), or 1 when standard output did not take the help or the version.
int AnswerCommandLine(Program program, int argc, const char* const* argv, RunRequest& run,
                      ProgramOptions* own = nullptr);

// A usage error on stderr, one line that names the argument and points to --help: "veqapp:
// {what} '{argument}'{after}; try 'veqapp --help'". Returns its exit code.
int UsageError(Program program, const char* what, const char* argument, const char* after = "");
// The value of an option at argv[i], as "--name=value" or "--name value" (i is moved past it):
// nullptr when argv[i] is not the option, "" when its value is missing.
const char* OptionValue(const char* option, int argc, const char* const* argv, int& i);

// Makes the user's home folder ($HOME, else the one the user database names) the current
// folder. Where it cannot, it says so on stderr and returns false: the program then works
// where it was started.
bool EnterHomeFolder(Program program);

// Once the program has ended: where the file the run completed lies, one line on standard
// output ("VEQ.APP written to /home/ann/VEQ.APP"); nothing when it completed none.
void TellCompletedFile();

}  // namespace pc
