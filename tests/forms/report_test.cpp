// The report file written straight from the application record, and the date line.
#include "forms/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/position_menu.h"
#include "forms/application_record.h"
#include "hosts/headless/headless.h"
#include "platform/machine.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"

namespace {

namespace fs = std::filesystem;
using forms_test::CrLfLines;

// Tests WriteReport, DateStamp, ResetApplication and ReadReport in one process, without typing
// anything into the program. The fixture gives every test its own temporary directory, a virtual
// host whose date the test sets, and a cleared global ApplicationRecord. The writing tests fill
// that record, call WriteReport and compare the bytes of VEQ.APP. The reading tests pass report
// text to ReadReport, either as listed, as just written, or with one thing changed.
// WorkedExample's lines are both the expected output of the writer and the accepted starting point
// for the refusals.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in this very string, so it has to be a writable buffer and holds
    // the real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "veq-report-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    pc::ResetMachine(host_, {.Directory = dir_.c_str()});
    // The record is global: without this, answers filled in by an earlier test in the same process
    // would show up in the next one's report.
    ResetApplication();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Reads the file anew at each call, so a loop that writes several reports sees the latest one.
  std::string Report() { return forms_test::ReadWholeFile(fs::path(dir_) / "VEQ.APP"); }

  headless::VirtualHost host_;
  // Set only once mkdtemp has succeeded; still empty after a failure, when TearDown's remove_all
  // has nothing to remove.
  std::string dir_;
};

// Sets only the members the ANSi Artist report needs; the others keep what ResetApplication gave
// them.
void FillWorkedExample() {
  ApplicationRecordType& r = ApplicationRecord;
  r.Handle = "Pixel Moth";
  r.RealName = "Sam Sample";
  r.PhoneNumber = "555-555-0147";
  r.DataNumber = "555-555-0148";
  r.City = "Springfield";
  r.State = "IL";
  r.ZipCode = "12345";
  r.YearsBbsing = 4;
  r.BestTimeToCall = "Evenings after 8 pm";
  r.CurrentAffils = "None";
  r.PastAffils = "Two small groups";
  r.People[0] = "Alpha One";
  r.People[1] = "Beta Two";
  r.People[2] = "Gamma Three";
  r.Boards[0] = "First Board";
  r.Boards[1] = "Second Board";
  r.Boards[2] = "Third Board";
  r.YearsInCraft = 3;
  r.ProgramsUsed = "Text paint programs";
  r.Specialties = "Logos and fonts";
  r.AnimationAnsis = 1;
  r.HundredLineAnsis = 0;
  r.RatedAbility = 7;
}

// The worked example's 29 lines, as the whole-program test types it.
const std::vector<std::string>& WorkedExample() {
  return forms_test::ApplicationCases()[0].Report;
}

TEST_F(ReportTest, TheWorkedExampleGivesItsTwentyNineLinesByteForByte) {
  // Year, month, day, then the weekday counted from Sunday as 0, so 3 is Wednesday.
  host_.SetDate({1994, 6, 15, 3});
  FillWorkedExample();
  WriteReport(PositionAnsiArtist);
  ASSERT_EQ(WorkedExample().size(), 29u);
  EXPECT_EQ(Report(), CrLfLines(WorkedExample()));
  // The report must be the only name in the directory, with no working file left beside it.
  EXPECT_EQ(forms_test::NamesIn(dir_), std::vector<std::string>{"VEQ.APP"});
}

// Every position writes the same header and general section with its own name, then only its
// own answers: the members of the other positions are never reported.
TEST_F(ReportTest, EachPositionReportsItsOwnSectionAndNoOtherMembers) {
  host_.SetDate({1994, 6, 15, 3});
  FillWorkedExample();
  ApplicationRecordType& r = ApplicationRecord;
  // These belong to other positions and are given values that differ from the cleared record, so
  // that one of them printed in the wrong section changes the text.
  r.Languages = "Pascal";
  r.YearsCoding = 2;
  r.VgaLoaders = 1;
  r.SvgaArt = 1;
  // Only the first of three modems is answered. The other two still get a line each, of 20 spaces,
  // the width of "Modem types/speeds: ".
  r.Modems[0] = "HST";
  r.CourieredBefore = 1;
  r.PhreaksCalls = 1;
  r.BbsName = "Board";
  // The second number alone is set: it must land on the second line, after 13 spaces, the width of
  // "BBS Numbers: ", while the first line keeps its bare label.
  r.BbsNumbers[1] = "555";
  r.Nodes = 4;
  r.Users = 250;
  r.LdUsers = 40;
  r.DateUp = "1993";
  const struct {
    uint8_t position;
    std::vector<std::string> section;
  } cases[] = {
      {PositionVgaArtist,
       {"[- VGA Artist Info -]", "Years Drawing: 3", "Programs Used: Text paint programs",
        "Specialties: Logos and fonts", "SVGA Art: Yes", "Rated Ability: 7"}},
      {PositionCoder,
       {"[- Coder Info -]", "Years Coding: 2", "Languages: Pascal", "Code VGA/SVGA loaders: Yes",
        "Rated Ability: 7"}},
      {PositionCourier,
       {"[- Courier Info -]", "Modem types/speeds: HST", std::string(20, ' '), std::string(20, ' '),
        "Couriered Before: Yes", "Call out everyday: No", "Call anywhere in the U.S.: No",
        "Call overseas: No", "Phreak: Yes"}},
      {PositionLiterature,
       {"[- Literature Info -]", "Years Writing: 3", "Specialties: Logos and fonts",
        "Rated Ability: 7"}},
      {PositionMusician,
       {"[- Musician Info -]", "Years making music: 3", "Programs Used: Text paint programs",
        "Specialties: Logos and fonts", "Rated Ability: 7"}},
      {PositionDistSite,
       {"[- Dist. Site Info -]", "BBS Name: Board", "BBS Numbers: ", std::string(13, ' ') + "555",
        std::string(13, ' '), "Nodes: 4", "Users: 250  LD Users: 40",
        "Board Affils: ", "Date up since: 1993", "Current Nets: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PositionName(c.position));
    WriteReport(c.position);
    std::vector<std::string> lines = WorkedExample();
    lines[0] = std::string("-- VeQ Application for ") + PositionName(c.position);
    lines.erase(lines.begin() + 19, lines.begin() + 26);
    lines.insert(lines.begin() + 19, c.section.begin(), c.section.end());
    EXPECT_EQ(Report(), CrLfLines(lines));
  }
}

TEST_F(ReportTest, ALongAnswerIsWrittenWholeOnOneLine) {
  const std::string answer(75, 'x');
  ApplicationRecord.Specialties = std::string_view(answer);
  WriteReport(PositionLiterature);
  const std::string line = "Specialties: " + answer + "\r\n";
  EXPECT_EQ(line.size(), 90u);  // 88 characters and the line end
  // The line end in front proves that the label starts its line, and the one behind that the
  // answer was not wrapped.
  EXPECT_NE(Report().find("\r\n" + line), std::string::npos);
}

TEST_F(ReportTest, DateStampJoinsWeekdayMonthDayAndYear) {
  const struct {
    pc::HostDate date;
    const char* stamp;
  } cases[] = {
      {{1994, 1, 1, 6}, "Saturday January 1, 1994"},
      {{1994, 6, 15, 3}, "Wednesday June 15, 1994"},
      {{1999, 12, 31, 5}, "Friday December 31, 1999"},
      {{2024, 9, 8, 0}, "Sunday September 8, 2024"},
  };
  for (const auto& c : cases) {
    host_.SetDate(c.date);
    EXPECT_EQ(DateStamp().view(), c.stamp);
  }
  host_.SetDate({1994, 1, 1, 6});
  WriteReport(PositionCoder);
  // The closing bracket-open character pins the empty third line: the first heading must follow it
  // directly.
  const std::string header = "-- VeQ Application for Coder\r\n-- Saturday January 1, 1994\r\n\r\n[";
  EXPECT_EQ(Report().substr(0, header.size()), header);
}

TEST_F(ReportTest, ResetApplicationClearsEveryAnswerAndSetsTheBoardCountsToOne) {
  FillWorkedExample();
  ApplicationRecord.Modems[2] = "x";
  ApplicationRecord.PhreaksCalls = 1;
  ApplicationRecord.YearsCoding = 5;
  ApplicationRecord.Nodes = 9;
  PositionChoice = 5;
  ResetApplication();
  ApplicationRecordType expected{};
  expected.Nodes = 1;
  expected.Users = 1;
  expected.LdUsers = 1;
  // Comparing the raw bytes covers members that this test never names, so a newly added one must
  // be cleared too.
  EXPECT_EQ(std::memcmp(&ApplicationRecord, &expected, sizeof expected), 0);
  // The chosen position is kept outside the record and must survive the reset.
  EXPECT_EQ(PositionChoice, 5);
}

TEST(PositionNameTest, NamesTheEightButtons) {
  const char* names[] = {"ANSi Artist", "VGA Artist", "Coder",      "Courier",
                         "Literature",  "Musician",   "Dist. Site", "QUiT"};
  // Positions count from 1 and the array from 0: position 1 is names[0], position 8 is "QUiT".
  for (uint8_t p = 1; p <= 8; ++p) EXPECT_STREQ(PositionName(p), names[p - 1]);
}

// A report is read back as one WriteReport writes: every position's, with its position and handle.
TEST(ReadReportTest, EveryReportTheProgramWritesIsOne) {
  for (const forms_test::ApplicationCase& c : forms_test::ApplicationCases()) {
    SCOPED_TRACE(c.Name);
    // Kept in a variable because facts.Handle points into this text and is compared below.
    const std::string report = CrLfLines(c.Report);
    ReportFacts facts;
    ASSERT_TRUE(ReadReport(report, facts));
    EXPECT_EQ(facts.Position, c.Position);
    EXPECT_EQ(facts.Handle, c.Report[4].substr(8));
  }
}

// Answers at their bounds, and answers that hold the label written after them, are read back.
TEST_F(ReportTest, AnswersAtTheirBoundsAndHoldingLabelsAreReadBack) {
  host_.SetDate({2099, 12, 31, 4});
  ApplicationRecordType& r = ApplicationRecord;
  // 80 characters is the longest answer accepted, 81 being refused below, and '~' is the last
  // printable ASCII character.
  r.Handle = std::string_view(std::string(80, '~'));
  // The city's line now holds "  State: " more than once, so the label's first occurrence need not
  // be where the city ends.
  r.City = "A  State: B";
  r.State = "  Zip Code: ";
  r.ZipCode = "  State: ";
  r.PhoneNumber = "  Data Number: 1";
  // The largest number the reader takes; 32768 is refused below. Only the Dist. Site report prints
  // it, one reason to go through all the positions.
  r.Users = 32767;
  r.LdUsers = 0;
  r.Specialties = std::string_view(std::string(80, ' '));
  for (uint8_t position = PositionAnsiArtist; position < PositionQuit; ++position) {
    SCOPED_TRACE(PositionName(position));
    WriteReport(position);
    // The facts point into the report's text, which must outlive them.
    const std::string text = Report();
    ReportFacts facts;
    EXPECT_TRUE(ReadReport(text, facts));
    EXPECT_EQ(facts.Position, position);
    EXPECT_EQ(facts.Handle, std::string(80, '~'));
  }
}

// What the program could never have written is not a report: each line of the worked example
// changed as no run of the program changes it.
TEST(ReadReportTest, WhatTheProgramCouldNotHaveWrittenIsRefused) {
  const std::vector<std::string> good = WorkedExample();
  struct Change {
    const char* What;
    // Counted from 0: 8 is the ninth line, "Years BBSing".
    size_t Line;
    std::string Text;
  };
  const Change kChanges[] = {
      {"a position of no button", 0, "-- VeQ Application for Hacker"},
      {"QUiT", 0, "-- VeQ Application for QUiT"},
      {"another header", 0, "VeQ Application for ANSi Artist"},
      {"a day of no month", 1, "-- Wednesday June 32, 1994"},
      {"a day with a zero", 1, "-- Wednesday June 05, 1994"},
      {"no weekday", 1, "-- June 15, 1994"},
      {"a two-digit year", 1, "-- Wednesday June 15, 94"},
      {"a line where the empty one is", 2, "x"},
      {"another heading", 3, "[- User Info -]"},
      {"an answer of 81 characters", 4, "Handle: " + std::string(81, 'x')},
      {"an escape in an answer", 5, "Real Name: \x1b[2J"},
      {"a byte beyond ASCII", 5, "Real Name: Caf\xc3\xa9"},
      {"a missing label", 6, "City: Springfield  State: IL"},
      {"a number with a sign", 8, "Years BBSing: -4"},
      {"a number with a leading zero", 8, "Years BBSing: 04"},
      {"a number the record cannot hold", 8, "Years BBSing: 32768"},
      {"no number", 8, "Years BBSing: "},
      {"the section of another position", 19, "[- Coder Info -]"},
      {"a flag neither Yes nor No", 23, "Animations: Maybe"},
      {"a flag in lower case", 23, "Animations: yes"},
      {"another footer", 27, " -*- VeQ ANSi/VGA DESiGN '95 -*-"},
  };
  // The texts read below are mostly temporaries, so only ReadReport's result is checked: a handle
  // left in here may point into text that is gone.
  ReportFacts facts;
  // The unchanged report must be accepted first, or the refusals would prove nothing about the
  // changes.
  ASSERT_TRUE(ReadReport(CrLfLines(good), facts));
  for (const Change& c : kChanges) {
    // A fresh copy each time, so that a refusal is due to this one change.
    std::vector<std::string> lines = good;
    lines[c.Line] = c.Text;
    EXPECT_FALSE(ReadReport(CrLfLines(lines), facts)) << c.What;
  }
  std::vector<std::string> shorter = good;
  shorter.pop_back();
  EXPECT_FALSE(ReadReport(CrLfLines(shorter), facts)) << "no last line";
  std::vector<std::string> longer = good;
  longer.push_back("");
  EXPECT_FALSE(ReadReport(CrLfLines(longer), facts)) << "a line after the last";
  std::string text = CrLfLines(good);
  EXPECT_FALSE(ReadReport(text.substr(0, text.size() - 2), facts)) << "no line end at the end";
  EXPECT_FALSE(ReadReport(text + "x", facts)) << "bytes after the last line end";
  std::string bare_lf = text;
  // Removes one character at the first CR LF, the CR, and leaves the LF to end the header line.
  bare_lf.erase(bare_lf.find("\r\n"), 1);
  EXPECT_FALSE(ReadReport(bare_lf, facts)) << "a line ended by LF alone";
  std::string lone_cr = text;
  // Puts the CR just before the real name's "Sam", with no LF after it.
  lone_cr.insert(lone_cr.find("Sam"), "\r");
  EXPECT_FALSE(ReadReport(lone_cr, facts)) << "a CR within a line";
  EXPECT_FALSE(ReadReport("", facts)) << "nothing";
  EXPECT_FALSE(ReadReport(std::string(9000, 'x'), facts)) << "more than a report can hold";
}

}  // namespace
