// veqapp: the VeQ Application Generator in the terminal it is started from.
#include "app/program_start.h"
#include "hosts/terminal/terminal_host.h"
#include "programs/command_line.h"

int main(int argc, char** argv) {
  int answered = pc::AnswerCommandLine(pc::Program::Terminal, argc - 1, argv + 1);
  if (answered >= 0) return answered;
  return terminal::RunInTerminal(VeqMain);
}
