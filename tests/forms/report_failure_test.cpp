// The report when it cannot be written: the program ends with the error number as its exit
// status and without the closing pages, the previous report stays as it was, no temporary file
// is left behind, and the answers are kept in a private file in the home folder that the error
// report names. A link named VEQ.APP is replaced, not written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/file_access.h"
#include "hosts/headless/headless.h"
#include "screen/screen_images.h"
#include "tests/forms/application_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace forms_test;

const std::string kPrevious = CrLfLines({"-- VeQ Application for Coder", "-- an earlier report"});

const std::vector<std::string> kLiterature = {"Ink Well", "Jo Writer", "555-555-0121",
                                              "",         "Boston",    "MA",
                                              "02108",    "9",         "",
                                              "",         "",          "",
                                              "",         "",          "",
                                              "",         "",          "3",
                                              "",         "5"};

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

enum class Setup {
  ReadOnlyReport,
  DirectoryNamedLikeTheReport,
  FullDisk,
  // Someone else's report, open to all, in a shared folder with the sticky bit.
  OthersReportInAStickyFolder,
  // A report open to all in a folder where no file can be made: rewritten in place, which the
  // file-size limit does not allow.
  InPlaceBeyondTheSizeLimit,
};

struct FailureCase {
  const char* Name;
  Setup How;
  int ExitCode;  // the DOS error number
  bool Kept;     // the report is kept in the home folder (a file-size limit holds everywhere)
};

// The files in the home folder (the test program's own), which a run may keep a report in.
fs::path Home() {
  const char* home = std::getenv("HOME");
  return home ? fs::path(home) : fs::path();
}

void EmptyHome() {
  for (const auto& e : fs::directory_iterator(Home())) fs::remove_all(e.path());
}

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.Name;
}

class ReportFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportFailureTest, EndsWithTheErrorNumberAndKeepsThePreviousReport) {
  const FailureCase& c = GetParam();
  ASSERT_FALSE(Home().empty());
  EmptyHome();
  // Without the right to make files anywhere: the program's thread starts without it too.
  std::optional<headless::WithoutFileOverride> no_override;
  if (c.How == Setup::InPlaceBeyondTheSizeLimit) no_override.emplace();
  headless::Session s(VeqMain);
  const fs::path dir = s.Directory();
  if (c.How == Setup::DirectoryNamedLikeTheReport) {
    fs::create_directory(dir / "VEQ.APP");
    WriteFile(dir / "VEQ.APP" / "inside", kPrevious);
  } else {
    WriteFile(dir / "VEQ.APP", kPrevious);
  }
  // Read-only by its own mode: refused whoever runs the program, root included.
  if (c.How == Setup::ReadOnlyReport) {
    fs::permissions(dir / "VEQ.APP", fs::perms::owner_read | fs::perms::group_read);
  }
  if (c.How == Setup::OthersReportInAStickyFolder) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to give the report to someone else";
    ASSERT_EQ(chown((dir / "VEQ.APP").c_str(), 65533, 65533), 0);
    chmod((dir / "VEQ.APP").c_str(), 0666);
    chmod(dir.c_str(), 01777);
  }
  if (c.How == Setup::InPlaceBeyondTheSizeLimit) {
    chmod((dir / "VEQ.APP").c_str(), 0666);
    chmod(dir.c_str(), 0555);
  }

  ASSERT_NO_FATAL_FAILURE(OpenForm(s, 5));
  AnswerFields(s, 5, 0, std::vector<std::string>(kLiterature.begin(), kLiterature.end() - 1));
  ASSERT_TRUE(WaitForField(s, 5, 19));
  int exit_code = -1;
  {
    std::optional<SmallDisk> small_disk;
    if (c.How == Setup::FullDisk || c.How == Setup::InPlaceBeyondTheSizeLimit) small_disk.emplace();
    s.Type("5");
    s.Key("Enter");
    exit_code = s.WaitForExit(20000);
  }
  EXPECT_EQ(exit_code, c.ExitCode);
  EXPECT_EQ(s.ErrorNumber(), c.ExitCode);
  EXPECT_FALSE(s.ErrorMessage().empty());
  // No closing pages: the form's last page is still on the screen.
  EXPECT_FALSE(ShowsImageExcept(s, ThanksScreen.Cells, {}));
  EXPECT_EQ(s.TextAt(4, 19, 39), "Rate your ability on a scale of 1 - 10:");
  EXPECT_EQ(s.TextAt(44, 19, 2), "5\xB0");
  no_override.reset();

  // The answers are not lost: the whole report, readable by the user alone, named in the error.
  const fs::path kept = Home() / "VEQ.APP";
  if (c.Kept) {
    EXPECT_EQ(NamesIn(Home()), std::vector<std::string>{"VEQ.APP"});
    const std::string report = ReadWholeFile(kept);
    EXPECT_EQ(report.substr(0, 35), "-- VeQ Application for Literature\r\n");
    EXPECT_NE(report.find("\r\nHandle: Ink Well\r\nReal Name: Jo Writer\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nRated Ability: 5\r\n"), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 30), "VeQApplicationGeneratorV1.21\r\n");
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(s.ErrorMessage().find("kept in " + kept.string()), std::string::npos)
        << s.ErrorMessage();
  } else {
    EXPECT_TRUE(fs::is_empty(Home()));
  }

  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"VEQ.APP"});
  if (c.How == Setup::DirectoryNamedLikeTheReport) {
    EXPECT_TRUE(fs::is_directory(dir / "VEQ.APP"));
    EXPECT_EQ(NamesIn(dir / "VEQ.APP"), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadWholeFile(dir / "VEQ.APP" / "inside"), kPrevious);
  } else {
    EXPECT_EQ(ReadWholeFile(dir / "VEQ.APP"), kPrevious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReportFailureTest,
    ::testing::Values(
        FailureCase{"ReadOnlyReport", Setup::ReadOnlyReport, 5, true},
        FailureCase{"DirectoryNamedLikeTheReport", Setup::DirectoryNamedLikeTheReport, 5, true},
        FailureCase{"FullDisk", Setup::FullDisk, 101, false},
        FailureCase{"OthersReportInAStickyFolder", Setup::OthersReportInAStickyFolder, 5, true},
        FailureCase{"InPlaceBeyondTheSizeLimit", Setup::InPlaceBeyondTheSizeLimit, 101, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A symbolic link named VEQ.APP is replaced by the new report; the file it pointed to keeps
// what it held.
TEST(ReportLinkTest, ALinkNamedLikeTheReportIsReplacedNotWrittenThrough) {
  headless::Session s(VeqMain);
  const fs::path dir = s.Directory();
  WriteFile(dir / "elsewhere", kPrevious);
  fs::create_symlink(dir / "elsewhere", dir / "VEQ.APP");
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, 5, kLiterature));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"VEQ.APP", "elsewhere"}));
  EXPECT_FALSE(fs::is_symlink(dir / "VEQ.APP"));
  EXPECT_EQ(ReadWholeFile(dir / "elsewhere"), kPrevious);
  const std::string report = ReadWholeFile(dir / "VEQ.APP");
  EXPECT_EQ(report.substr(0, 35), "-- VeQ Application for Literature\r\n");
  EXPECT_EQ(report.substr(report.size() - 30), "VeQApplicationGeneratorV1.21\r\n");
}

}  // namespace
