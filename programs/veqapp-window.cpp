// veqapp-window: the VeQ Application Generator in a window that looks like a VGA monitor.
#define SDL_MAIN_HANDLED

#include <cstdio>
#include <string>

#include "app/program_start.h"
#include "hosts/window/window_host.h"
#include "platform/machine.h"
#include "programs/command_line.h"

int main(int argc, char** argv) {
  pc::RunRequest run;
  int answered = pc::AnswerCommandLine(pc::Program::Window, argc - 1, argv + 1, run);
  if (answered >= 0) return answered;
  if (run.Home) pc::EnterHomeFolder(pc::Program::Window);
  // Kept out of the stack: the host holds the pictures it hands between its threads.
  static window::WindowHost host;
  std::string error;
  if (!host.Open(error)) {
    std::fprintf(stderr,
                 "veqapp-window: cannot open a window (%s).\n"
                 "There is no display to show it on; run veqapp to use the VeQ Application "
                 "Generator in this terminal.\n",
                 error.c_str());
    return pc::kExitNoScreen;
  }
  const int code = host.Run({.MousePresent = true, .VgaDisplayQueries = true}, VeqMain);
  pc::TellCompletedFile();
  return code;
}
