// The programs as the build made them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace programs_test {

// (name, path) of each program the build has: veqapp, and veqapp-window when it is built.
inline std::vector<std::pair<std::string, std::string>> BuiltPrograms() {
  std::vector<std::pair<std::string, std::string>> programs{{"veqapp", VEQAPP_PATH}};
#ifdef VEQAPP_WINDOW_PATH
  programs.push_back({"veqapp-window", VEQAPP_WINDOW_PATH});
#endif
  return programs;
}

}  // namespace programs_test
