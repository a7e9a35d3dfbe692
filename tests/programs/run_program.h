// Runs a program to its end with no terminal at all: in a session of its own (no controlling
// terminal), standard input from /dev/null, standard output and error captured, and an
// environment without a display.
#pragma once

#include <string>
#include <vector>

namespace programs_test {

struct Finished {
  int ExitCode = -1;  // its exit code, 128 + the signal that ended it, -1 on time-out
  std::string Out, Err;
};

struct RunOptions {
  std::string Directory;         // its current directory; "" = this one
  std::vector<std::string> Env;  // NAME=VALUE added to a plain environment (PATH, HOME)
  int TimeoutMs = 20000;
};

Finished RunWithoutTerminal(const std::string& path, const std::vector<std::string>& args,
                            const RunOptions& options = {});

// Runs a shell command line; its exit code and what it printed (standard error included).
Finished RunShell(const std::string& command, int timeout_ms = 120000);

}  // namespace programs_test
