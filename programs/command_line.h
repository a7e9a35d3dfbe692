// The command line of the programs: --home, --help and --version, and a usage error for anything
// else, all answered before the terminal is taken or a window opens, so that they work without a
// terminal (veqapp --version | cat). The exit codes of both programs are documented here once.
#pragma once

#include "hosts/terminal/terminal_detection.h"
#include "platform/exit_codes.h"

namespace pc {

enum class Program { Terminal, Window };

const char* ProgramName(Program program);
const char* ProjectVersion();

// The usage text --help prints.
const char* HelpText(Program program);

// What the command line asks of a run.
struct RunRequest {
  bool Home = false;  // --home: work in the user's home folder (the desktop entry's start)
  // veqapp's --colours MODE (or --colours=MODE), a mode the terminal host knows
  // (terminal::ParseColourChoice); nullptr when not given.
  const char* Colours = nullptr;
  // veqapp's own (the window takes none). --deliver DIR, else the environment's
  // VEQAPP_DELIVER: every completed report goes into DIR under a new name of its own.
  const char* DeliverTo = nullptr;
  // --idle-limit: with a delivery folder, how long a caller may press nothing (a fraction too)
  double IdleMinutes = 15;
  terminal::Glyphs Charset = terminal::Glyphs::Automatic;  // veqapp's --charset
};

// Answers the arguments (after the program's name): -1 when the program is to run, as run says;
// else the exit code after printing the help (stdout, 0), the version (stdout, 0) or a usage
// error (stderr, 2), or 1 when standard output did not take the help or the version.
int AnswerCommandLine(Program program, int argc, const char* const* argv, RunRequest& run);

// Makes the user's home folder ($HOME, else the one the user database names) the current
// folder. Where it cannot, it says so on stderr and returns false: the program then works
// where it was started.
bool EnterHomeFolder(Program program);

// Once the program has ended: where the file the run completed lies, one line on standard
// output ("VEQ.APP written to /home/ann/VEQ.APP"); nothing when it completed none.
void TellCompletedFile();

}  // namespace pc
