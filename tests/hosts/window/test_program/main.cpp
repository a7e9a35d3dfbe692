// The window tests' own program: veqapp-window's host with the tests' channel, running the
// VeQ Application Generator.
#define SDL_MAIN_HANDLED

#include <cstdio>
#include <memory>
#include <string>

#include "app/program_start.h"
#include "tests/hosts/window/test_program/test_window_host.h"

int main() {
  auto host = std::make_unique<window::TestWindowHost>();
  std::string error;
  if (!host->Open(error)) {
    std::fprintf(stderr, "veqapp-window-test: cannot open a window (%s)\n", error.c_str());
    return 1;
  }
  if (!host->OpenControl()) {
    std::fprintf(stderr, "veqapp-window-test: %s names no channel\n", window::kTestControlVariable);
    return 2;
  }
  return host->Run({.MousePresent = true, .VgaDisplayQueries = true}, VeqMain);
}
