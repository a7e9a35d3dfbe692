// veqapp: the VeQ Application Generator in the terminal it is started from.
#include "app/program_flow.h"
#include "platform/command_line.h"
#include "platform/terminal/terminal_host.h"

int main(int argc, char** argv) {
  int answered = pc::AnswerCommandLine(pc::Program::Terminal, argc - 1, argv + 1);
  if (answered >= 0) return answered;
  return terminal::RunInTerminal(VeqMain);
}
