// The command line of the programs: --help and --version, and a usage error for anything else,
// all answered before the terminal is taken or a window opens, so that they work without a
// terminal (veqapp --version | cat). The exit codes of both programs are documented here once.
#pragma once

namespace pc {

enum class Program { Terminal, Window };

// The codes a program ends with.
inline constexpr int kExitDone = 0;          // ended through the menus or finished an application
inline constexpr int kExitNoScreen = 1;      // no terminal, no display, or the window was closed
inline constexpr int kExitNoOutput = 1;      // the answer to --help or --version was not written
inline constexpr int kExitUsage = 2;         // an argument the program does not know
inline constexpr int kExitSignalBase = 128;  // + the signal that ended the program
// A report that could not be written ends with the DOS error number (3, 5, 101, 150, ...).

const char* ProgramName(Program program);
const char* ProjectVersion();

// The usage text --help prints.
const char* HelpText(Program program);

// Answers the arguments (after the program's name): -1 when there are none and the program is
// to run; else the exit code after printing the help (stdout, 0), the version (stdout, 0) or a
// usage error (stderr, 2), or 1 when standard output did not take the help or the version.
int AnswerCommandLine(Program program, int argc, const char* const* argv);

}  // namespace pc
