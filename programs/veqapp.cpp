// veqapp: the VeQ Application Generator in the terminal it is started from.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/program_start.h"
#include "hosts/terminal/terminal_host.h"
#include "programs/terminal_command_line.h"

namespace {

// The delivery folder as an absolute path, checked before the terminal is taken: a folder that
// cannot take the report is said at once, not after a whole application.
bool CheckFolder(const char* folder, char (&path)[PATH_MAX]) {
  struct stat st;
  const char* problem = nullptr;
  if (!realpath(folder, path))
    problem = std::strerror(errno);
  else if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
    problem = "not a folder";
  else if (access(path, W_OK | X_OK) != 0)
    problem = std::strerror(errno);
  if (!problem) return true;
  std::fprintf(stderr, "veqapp: cannot deliver reports into %s: %s\n", folder, problem);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  pc::RunRequest run;
  pc::TerminalOptions options;
  int answered = pc::AnswerCommandLine(pc::Program::Terminal, argc - 1, argv + 1, run, &options);
  if (answered >= 0) return answered;
  terminal::RunSettings settings;
  settings.Charset = options.Charset;
  static char folder[PATH_MAX];
  if (options.DeliverTo) {
    if (!CheckFolder(options.DeliverTo, folder)) return pc::kExitNoScreen;
    settings.DeliverTo = folder;
    // Rounded up to the clock's microseconds: a limit below one is the smallest, never none.
    settings.IdleLimitMicros = static_cast<uint64_t>(std::ceil(options.IdleMinutes * 60e6));
  }
  if (run.Home) pc::EnterHomeFolder(pc::Program::Terminal);
  settings.Colours = options.Colours;
  const int code = terminal::RunInTerminal(VeqMain, settings);
  pc::TellCompletedFile();  // the terminal is the user's again
  return code;
}
