// Whole applications typed into the headless program, one for each position, from the title
// page to the exit code, each giving its whole report byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace forms_test;

const std::string kBlank12(12, ' '), kBlank10(10, ' '), kBlank13(13, ' ');

class ApplicationTest : public ::testing::TestWithParam<ApplicationCase> {};

TEST_P(ApplicationTest, TheWholeApplicationGivesItsWholeReport) {
  const ApplicationCase& c = GetParam();
  headless::Session s(VeqMain, {.Date = c.Date});
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, c.Position, c.Answers));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(NamesIn(s.Directory()), std::vector<std::string>{"VEQ.APP"});
  EXPECT_EQ(ReadWholeFile(fs::path(s.Directory()) / "VEQ.APP"), CrLfLines(c.Report));
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, ApplicationTest, ::testing::ValuesIn(ApplicationCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A report already in the directory, longer than the new one, is replaced completely: the new
// file holds the new report and nothing of the old. The second board keeps every count at 1.
TEST(SecondApplicationTest, ReplacesTheFirstReportCompletely) {
  headless::Session s(VeqMain);
  const fs::path report = fs::path(s.Directory()) / "VEQ.APP";
  const std::string first = CrLfLines(ApplicationCases()[6].Report);
  {
    std::ofstream out(report, std::ios::binary);
    out << first;
  }
  std::vector<std::string> answers(27, "");
  answers[0] = "Second";
  answers[7] = "0";  // years BBSing cannot be left empty
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, 7, answers));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(NamesIn(s.Directory()), std::vector<std::string>{"VEQ.APP"});
  const std::string second = CrLfLines(WithFooter({
      "-- VeQ Application for Dist. Site",
      "-- Wednesday June 15, 1994",
      "",
      "[- General User Info -]",
      "Handle: Second",
      "Real Name: ",
      "City:   State:   Zip Code: ",
      "Phone Number:   Data Number: ",
      "Years BBSing: 0",
      "Best time to call: ",
      "Current Affils: ",
      "Past Affils: ",
      "3 Vouchers: ",
      kBlank12,
      kBlank12,
      "3 Boards: ",
      kBlank10,
      kBlank10,
      "",
      "[- Dist. Site Info -]",
      "BBS Name: ",
      "BBS Numbers: ",
      kBlank13,
      kBlank13,
      "Nodes: 1",
      "Users: 1  LD Users: 1",
      "Board Affils: ",
      "Date up since: ",
      "Current Nets: ",
  }));
  ASSERT_LT(second.size(), first.size());
  EXPECT_EQ(ReadWholeFile(report), second);
}

}  // namespace
