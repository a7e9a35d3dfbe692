// Whole applications typed into the headless program, one for each position, from the title
// page to the exit code, each giving its whole report byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_flow.h"
#include "platform/headless/headless.h"
#include "tests/forms/application_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace forms_test;

struct ApplicationCase {
  const char* Name;
  int Position;
  pc::HostDate Date;
  std::vector<std::string> Answers;  // one for every field, in the order they are asked
  std::vector<std::string> Report;
};

const std::string kBlank12(12, ' '), kBlank10(10, ' '), kBlank20(20, ' '), kBlank13(13, ' ');

const std::vector<std::string> kFooter = {"", " -*- VeQ ANSi/VGA DESiGN '94 -*-",
                                          "VeQApplicationGeneratorV1.21"};

std::vector<std::string> WithFooter(std::vector<std::string> lines) {
  lines.insert(lines.end(), kFooter.begin(), kFooter.end());
  return lines;
}

const pc::HostDate kJune15{1994, 6, 15, 3};

const ApplicationCase kCases[] = {
    // The worked example; the state typed in small letters is stored in capitals.
    {"AnsiArtist",
     1,
     kJune15,
     {"Pixel Moth",
      "Sam Sample",
      "555-555-0147",
      "555-555-0148",
      "Springfield",
      "il",
      "12345",
      "4",
      "Evenings after 8 pm",
      "None",
      "Two small groups",
      "Alpha One",
      "Beta Two",
      "Gamma Three",
      "First Board",
      "Second Board",
      "Third Board",
      "3",
      "Text paint programs",
      "Logos and fonts",
      "Y",
      "n",
      "7"},
     WithFooter({
         "-- VeQ Application for ANSi Artist",
         "-- Wednesday June 15, 1994",
         "",
         "[- General User Info -]",
         "Handle: Pixel Moth",
         "Real Name: Sam Sample",
         "City: Springfield  State: IL  Zip Code: 12345",
         "Phone Number: 555-555-0147  Data Number: 555-555-0148",
         "Years BBSing: 4",
         "Best time to call: Evenings after 8 pm",
         "Current Affils: None",
         "Past Affils: Two small groups",
         "3 Vouchers: Alpha One",
         "            Beta Two",
         "            Gamma Three",
         "3 Boards: First Board",
         "          Second Board",
         "          Third Board",
         "",
         "[- ANSi Artist Info -]",
         "Years Drawing: 3",
         "Programs Used: Text paint programs",
         "Specialties: Logos and fonts",
         "Animations: Yes",
         "1OO+ Line Ansis: No",
         "Rated Ability: 7",
     })},
    // Empty answers leave their labels alone, and blank-only lines for empty list entries;
    // 0 years is written as 0; a yes/no confirmed with Enter is No.
    {"VgaArtist",
     2,
     kJune15,
     {"Vector Fox", "",         "", "", "Austin", "tx", "", "0",  "", "",
      "",           "One Only", "", "", "",       "",   "", "12", "", "Raytraced logos",
      "",           "10"},
     WithFooter({
         "-- VeQ Application for VGA Artist",
         "-- Wednesday June 15, 1994",
         "",
         "[- General User Info -]",
         "Handle: Vector Fox",
         "Real Name: ",
         "City: Austin  State: TX  Zip Code: ",
         "Phone Number:   Data Number: ",
         "Years BBSing: 0",
         "Best time to call: ",
         "Current Affils: ",
         "Past Affils: ",
         "3 Vouchers: One Only",
         kBlank12,
         kBlank12,
         "3 Boards: ",
         kBlank10,
         kBlank10,
         "",
         "[- VGA Artist Info -]",
         "Years Drawing: 12",
         "Programs Used: ",
         "Specialties: Raytraced logos",
         "SVGA Art: No",
         "Rated Ability: 10",
     })},
    // Years Coding opens at 1 and is kept with Enter; on the first day of a month the day is
    // one digit.
    {"Coder",
     3,
     {1994, 1, 1, 6},
     {"Null Pointer",
      "Kim Kode",
      "555-555-0101",
      "555-555-0102",
      "Portland",
      "OR",
      "97201",
      "11",
      "Weekends",
      "Demo Crew",
      "",
      "Ann",
      "Bob",
      "Cy",
      "Board A",
      "Board B",
      "Board C",
      "",
      "y",
      "Pascal, C and assembler",
      "9"},
     WithFooter({
         "-- VeQ Application for Coder",
         "-- Saturday January 1, 1994",
         "",
         "[- General User Info -]",
         "Handle: Null Pointer",
         "Real Name: Kim Kode",
         "City: Portland  State: OR  Zip Code: 97201",
         "Phone Number: 555-555-0101  Data Number: 555-555-0102",
         "Years BBSing: 11",
         "Best time to call: Weekends",
         "Current Affils: Demo Crew",
         "Past Affils: ",
         "3 Vouchers: Ann",
         "            Bob",
         "            Cy",
         "3 Boards: Board A",
         "          Board B",
         "          Board C",
         "",
         "[- Coder Info -]",
         "Years Coding: 1",
         "Languages: Pascal, C and assembler",
         "Code VGA/SVGA loaders: Yes",
         "Rated Ability: 9",
     })},
    // Yes/No from Y, N, Enter, y and n.
    {"Courier",
     4,
     kJune15,
     {"Fast Eddie",
      "Ed Dee",
      "555-555-0111",
      "555-555-0112",
      "Dayton",
      "OH",
      "45402",
      "2",
      "Nights",
      "",
      "Old Crew",
      "Pat",
      "",
      "Lee",
      "Node One",
      "",
      "",
      "USR 16.8k HST",
      "ZyXEL 19.2k",
      "",
      "Y",
      "N",
      "",
      "y",
      "n"},
     WithFooter({
         "-- VeQ Application for Courier",
         "-- Wednesday June 15, 1994",
         "",
         "[- General User Info -]",
         "Handle: Fast Eddie",
         "Real Name: Ed Dee",
         "City: Dayton  State: OH  Zip Code: 45402",
         "Phone Number: 555-555-0111  Data Number: 555-555-0112",
         "Years BBSing: 2",
         "Best time to call: Nights",
         "Current Affils: ",
         "Past Affils: Old Crew",
         "3 Vouchers: Pat",
         kBlank12,
         "            Lee",
         "3 Boards: Node One",
         kBlank10,
         kBlank10,
         "",
         "[- Courier Info -]",
         "Modem types/speeds: USR 16.8k HST",
         kBlank20 + "ZyXEL 19.2k",
         kBlank20,
         "Couriered Before: Yes",
         "Call out everyday: No",
         "Call anywhere in the U.S.: No",
         "Call overseas: Yes",
         "Phreak: No",
     })},
    {"Literature",
     5,
     kJune15,
     {"Ink Well", "Jo Writer", "555-555-0121", "",          "Boston",     "MA",
      "02108",    "99",        "After school", "Lit Group", "Prose Club", "Ann",
      "Bea",      "Cal",       "The Library",  "",          "",           "25",
      "",         "5"},
     WithFooter({
         "-- VeQ Application for Literature",
         "-- Wednesday June 15, 1994",
         "",
         "[- General User Info -]",
         "Handle: Ink Well",
         "Real Name: Jo Writer",
         "City: Boston  State: MA  Zip Code: 02108",
         "Phone Number: 555-555-0121  Data Number: ",
         "Years BBSing: 99",
         "Best time to call: After school",
         "Current Affils: Lit Group",
         "Past Affils: Prose Club",
         "3 Vouchers: Ann",
         "            Bea",
         "            Cal",
         "3 Boards: The Library",
         kBlank10,
         kBlank10,
         "",
         "[- Literature Info -]",
         "Years Writing: 25",
         "Specialties: ",
         "Rated Ability: 5",
     })},
    {"Musician",
     6,
     kJune15,
     {"Bass Line",
      "Mo Tracker",
      "555-555-0131",
      "555-555-0132",
      "Detroit",
      "MI",
      "48201",
      "5",
      "Any time",
      "Sound Crew",
      "",
      "Dee Jay",
      "Em Cee",
      "",
      "Beat Board",
      "Mod Board",
      "",
      "6",
      "Scream Tracker 3",
      "Techno and slow ambient",
      "8"},
     WithFooter({
         "-- VeQ Application for Musician",
         "-- Wednesday June 15, 1994",
         "",
         "[- General User Info -]",
         "Handle: Bass Line",
         "Real Name: Mo Tracker",
         "City: Detroit  State: MI  Zip Code: 48201",
         "Phone Number: 555-555-0131  Data Number: 555-555-0132",
         "Years BBSing: 5",
         "Best time to call: Any time",
         "Current Affils: Sound Crew",
         "Past Affils: ",
         "3 Vouchers: Dee Jay",
         "            Em Cee",
         kBlank12,
         "3 Boards: Beat Board",
         "          Mod Board",
         kBlank10,
         "",
         "[- Musician Info -]",
         "Years making music: 6",
         "Programs Used: Scream Tracker 3",
         "Specialties: Techno and slow ambient",
         "Rated Ability: 8",
     })},
    // 4 nodes, 250 users and 40 long-distance users; the counts share one line.
    {"DistSite",
     7,
     kJune15,
     {"Sys Op",
      "Al Board",
      "555-555-0141",
      "555-555-0142",
      "Tampa",
      "FL",
      "33602",
      "7",
      "Mornings",
      "VeQ",
      "",
      "Ann",
      "Ben",
      "Cat",
      "The Blue Room",
      "",
      "",
      "The Blue Room",
      "4",
      "555-555-0190",
      "555-555-0191",
      "",
      "250",
      "40",
      "VeQ World HQ",
      "Summer of 1992",
      "FidoNet, ArtNet"},
     WithFooter({
         "-- VeQ Application for Dist. Site",
         "-- Wednesday June 15, 1994",
         "",
         "[- General User Info -]",
         "Handle: Sys Op",
         "Real Name: Al Board",
         "City: Tampa  State: FL  Zip Code: 33602",
         "Phone Number: 555-555-0141  Data Number: 555-555-0142",
         "Years BBSing: 7",
         "Best time to call: Mornings",
         "Current Affils: VeQ",
         "Past Affils: ",
         "3 Vouchers: Ann",
         "            Ben",
         "            Cat",
         "3 Boards: The Blue Room",
         kBlank10,
         kBlank10,
         "",
         "[- Dist. Site Info -]",
         "BBS Name: The Blue Room",
         "BBS Numbers: 555-555-0190",
         kBlank13 + "555-555-0191",
         kBlank13,
         "Nodes: 4",
         "Users: 250  LD Users: 40",
         "Board Affils: VeQ World HQ",
         "Date up since: Summer of 1992",
         "Current Nets: FidoNet, ArtNet",
     })},
};

void PrintTo(const ApplicationCase& c, std::ostream* os) {
  *os << c.Name;
}

class ApplicationTest : public ::testing::TestWithParam<ApplicationCase> {};

TEST_P(ApplicationTest, TheWholeApplicationGivesItsWholeReport) {
  const ApplicationCase& c = GetParam();
  headless::Session s(VeqMain, {.Date = c.Date});
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, c.Position, c.Answers));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(NamesIn(s.Directory()), std::vector<std::string>{"VEQ.APP"});
  EXPECT_EQ(ReadWholeFile(fs::path(s.Directory()) / "VEQ.APP"), CrLfLines(c.Report));
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, ApplicationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A report already in the directory, longer than the new one, is replaced completely: the new
// file holds the new report and nothing of the old. The second board keeps every count at 1.
TEST(SecondApplicationTest, ReplacesTheFirstReportCompletely) {
  headless::Session s(VeqMain);
  const fs::path report = fs::path(s.Directory()) / "VEQ.APP";
  const std::string first = CrLfLines(kCases[6].Report);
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
