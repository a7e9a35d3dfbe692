// The command line of the programs: --help and --version, and a usage error for anything else,
// all answered before the terminal is taken or a window opens, so that they work without a
// terminal (veqapp --version | cat). The exit codes of both programs are documented here once.
#pragma once

#include "platform/exit_codes.h"

namespace pc {

enum class Program { Terminal, Window };

const char* ProgramName(Program program);
const char* ProjectVersion();

// The usage text --help prints.
const char* HelpText(Program program);

// Answers the arguments (after the program's name): -1 when there are none and the program is
// to run; else the exit code after printing the help (stdout, 0), the version (stdout, 0) or a
// usage error (stderr, 2), or 1 when standard output did not take the help or the version.
int AnswerCommandLine(Program program, int argc, const char* const* argv);

}  // namespace pc
