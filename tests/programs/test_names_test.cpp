// The suite's own names as ctest lists them: every parameterised case named by its case, not by
// its index or by the bytes of its parameter (which change between runs).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/programs/run_program.h"

namespace programs_test {
namespace {

TEST(TestNames, ParameterisedCasesAreNamedByTheirCase) {
  Finished list = RunShell("ctest --test-dir " VEQ_BUILD_DIR " -N");
  ASSERT_EQ(list.ExitCode, 0) << list.Out;
  const std::regex test_line(R"(^\s*Test\s+#\d+: (\S.*)$)");
  const std::regex by_index(R"(/\d+$)");
  int tests = 0;
  std::istringstream lines(list.Out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, test_line)) continue;
    ++tests;
    std::string name = m[1];
    EXPECT_EQ(name.find("GetParam()"), std::string::npos) << name;
    EXPECT_FALSE(std::regex_search(name, by_index)) << name;
  }
  EXPECT_GT(tests, 100) << list.Out;
}

}  // namespace
}  // namespace programs_test
