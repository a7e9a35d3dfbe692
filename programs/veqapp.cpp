// veqapp: the VeQ Application Generator in the terminal it is started from.
#include "app/program_start.h"
#include "hosts/terminal/terminal_host.h"
#include "programs/command_line.h"

int main(int argc, char** argv) {
  pc::RunRequest run;
  int answered = pc::AnswerCommandLine(pc::Program::Terminal, argc - 1, argv + 1, run);
  if (answered >= 0) return answered;
  if (run.Home) pc::EnterHomeFolder(pc::Program::Terminal);
  const int code = terminal::RunInTerminal(VeqMain, run.Colours);
  pc::TellCompletedFile();  // the terminal is the user's again
  return code;
}
