// veqapp: the VeQ Application Generator in the terminal it is started from.
#include "app/program_flow.h"
#include "platform/terminal/terminal_host.h"

int main() {
  return terminal::RunInTerminal(VeqMain);
}
