// The suite's own names as ctest lists them: every parameterised case named by its case, not by
// its index or by the bytes of its parameter (which change between runs); and every test
// labelled.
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

// Every test carries one of the labels ctest -L chooses by, so that none is left out of them all.
TEST(TestNames, EveryTestHasALabel) {
  Finished all = RunShell("ctest --test-dir " VEQ_BUILD_DIR " -N");
  ASSERT_EQ(all.ExitCode, 0) << all.Out;
  EXPECT_NE(all.Out.find("Total Tests: "), std::string::npos) << all.Out;
  EXPECT_EQ(all.Out.find("Total Tests: 0\n"), std::string::npos) << all.Out;
  Finished unlabelled =
      RunShell("ctest --test-dir " VEQ_BUILD_DIR
               " -N -LE '^(headless|terminal|window|web|programs|install|tools|board)$'");
  ASSERT_EQ(unlabelled.ExitCode, 0) << unlabelled.Out;
  EXPECT_NE(unlabelled.Out.find("Total Tests: 0\n"), std::string::npos) << unlabelled.Out;
}

}  // namespace
}  // namespace programs_test
