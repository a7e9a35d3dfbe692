// One whole application typed into veqapp in a pseudo-terminal, read back through a terminal
// emulator: the worked example's report, dated today, in the program's directory; and a whole
// session of veqapp that allocates nothing on the heap once it has started.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"
#include "tests/forms/terminal_typing.h"
#include "tests/hosts/terminal/pty_terminal.h"
#include "tests/support/allocation_count.h"

namespace {

using namespace forms_test;
using terminal_test::PtyTerminal;

// From the start to the ANSi Artist form's first field.
void OpenAnsiArtistForm(PtyTerminal& t) {
  const FormLayout& form = LayoutOf(1);
  ASSERT_TRUE(t.WaitForText("VeQ Application Generator 1.21", 0, 0)) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, TitleScreen, "the title page"));
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("About VeQ", 35, 12)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kDown);
  t.Send(kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", 12, 1)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", form.TitleCol - 1, 10)) << t.Screen();
}

TEST(TerminalApplicationTest, TheWorkedExampleTypedInARealTerminalWritesItsReport) {
  const ApplicationCase& c = ApplicationCases()[0];
  PtyTerminal t(VEQAPP_PATH);
  ASSERT_NO_FATAL_FAILURE(OpenAnsiArtistForm(t));

  const std::string before = TodaysDateLine();
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(t, c, false));

  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, ThanksScreen, "the thank-you page"));
  SendUntilTaken(t, kEnter);
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, BoardScreen, "the board page"));
  SendUntilTaken(t, " ");
  EXPECT_EQ(t.WaitExit(15000), 0);
  t.Pump(50);

  const std::filesystem::path dir = t.Directory();
  // Once the terminal is the user's again, one line says where the report is: the terminal
  // shows it on its own screen, and it is the last the program wrote.
  const std::string told =
      "VEQ.APP written to " + std::filesystem::canonical(dir / "VEQ.APP").string();
  EXPECT_FALSE(t.AltScreen());
  EXPECT_EQ(t.RowText(0).substr(0, told.size() + 1), told + " ") << t.Screen();
  const std::string& output = t.Output();
  EXPECT_EQ(output.substr(output.size() - std::min(output.size(), told.size() + 2)), told + "\r\n");
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"VEQ.APP"});
  std::vector<std::string> expected = c.Report;
  expected[1] = before;
  const std::string report = ReadWholeFile(dir / "VEQ.APP");
  if (report != CrLfLines(expected)) expected[1] = TodaysDateLine();  // midnight passed meanwhile
  EXPECT_EQ(report, CrLfLines(expected));
}

// On a board (veqapp --deliver): once the program has ended and the terminal is the caller's
// again, one line says whether the application arrived, held until a key or for a few seconds;
// it names no path, and neither does anything else the caller sees. A failed delivery keeps no
// copy in the home folder; its cause goes to the operator, on standard error where that is not
// the caller's terminal.
enum class Failure { None, FullDisk, FolderGone };
constexpr const char* kNotDelivered = "could not be delivered. Please try again later.";

struct BoardEndCase {
  const char* Name;
  Failure How;
  bool ErrorsToAFile;  // standard error redirected by the operator, else the caller's terminal
  int ExitCode;
  const char* Line;
  const char* Cause = "";  // what the operator reads before the folder's path
};

void PrintTo(const BoardEndCase& c, std::ostream* os) {
  *os << c.Name;
}

class BoardEnd : public testing::TestWithParam<BoardEndCase> {};

TEST_P(BoardEnd, OneLineTellsTheCallerWhetherTheApplicationArrived) {
  const BoardEndCase& c = GetParam();
  char pattern[] = "/tmp/veq-board-end-XXXXXX";
  const std::filesystem::path base = mkdtemp(pattern);
  const std::filesystem::path folder = base / "applications", home = base / "home";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(home);
  terminal_test::PtyOptions options;
  options.Args = {"--deliver", folder.string()};
  options.Environment = {{"HOME", home.string()}};
  if (c.ErrorsToAFile) options.StderrFile = (base / "errors").string();
  {
    std::optional<SmallDisk> small_disk;  // the program inherits the limit
    if (c.How == Failure::FullDisk) small_disk.emplace();
    PtyTerminal t(VEQAPP_PATH, options);
    small_disk.reset();
    ASSERT_NO_FATAL_FAILURE(OpenAnsiArtistForm(t));
    if (c.How == Failure::FolderGone) std::filesystem::remove(folder);
    ASSERT_NO_FATAL_FAILURE(TypeAnswers(t, ApplicationCases()[0], false));
    if (c.How == Failure::None) {
      ASSERT_NO_FATAL_FAILURE(WaitForPage(t, ThanksScreen, "the thank-you page"));
      SendUntilTaken(t, kEnter);
      ASSERT_NO_FATAL_FAILURE(WaitForPage(t, BoardScreen, "the board page"));
      t.Send(" ");
    }
    ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find(c.Line) != std::string::npos; }, 15000))
        << t.Screen();
    EXPECT_FALSE(t.AltScreen());
    EXPECT_EQ(t.Screen().find('/'), std::string::npos) << "a path\n" << t.Screen();
    EXPECT_EQ(t.Output().find(folder.string()), std::string::npos);
    // Held until a key (sooner than the few seconds would end it), or for those seconds.
    t.Pump(1000);
    EXPECT_FALSE(t.Exited()) << "the line closed at once";
    const bool key = c.How == Failure::None;
    if (key) t.Send("x");
    EXPECT_EQ(t.WaitExit(key ? 3000 : 15000), c.ExitCode);
    EXPECT_EQ(t.InputLeft(), "");
  }
  EXPECT_EQ(NamesIn(home), std::vector<std::string>{}) << "a copy where the group never looks";
  if (c.How != Failure::FolderGone) {
    EXPECT_EQ(NamesIn(folder).size(), c.How == Failure::None ? 1u : 0u);
  }
  if (c.ErrorsToAFile) {
    const std::string log = ReadWholeFile(base / "errors");
    if (c.How == Failure::None) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find("could not be delivered (error " + std::to_string(c.ExitCode) +
                         "): " + c.Cause + folder.string() + ": "),
                std::string::npos)
          << log;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BoardEnd,
    testing::Values(BoardEndCase{"Delivered", Failure::None, true, 0, "received by the VeQ group"},
                    BoardEndCase{"FullDisk", Failure::FullDisk, false, 101, kNotDelivered},
                    BoardEndCase{"FolderGoneErrorsToAFile", Failure::FolderGone, true, 3,
                                 kNotDelivered, "cannot create the report in "}),
    [](const testing::TestParamInfo<BoardEndCase>& info) { return std::string(info.param.Name); });

// A signal that ends the program while the report is being written (its fsync made to wait)
// leaves no file with the applicant's answers beside the old report, which stays as it was: the
// report is written to a file without a name, which goes with the process, SIGKILL's included.
struct WriteSignalCase {
  const char* Name;
  int Sig;
  bool Twice;  // an end request ends in the handler only when the first was not yet taken
};

void PrintTo(const WriteSignalCase& c, std::ostream* os) {
  *os << c.Name;
}

class SignalDuringTheWrite : public testing::TestWithParam<WriteSignalCase> {};

TEST_P(SignalDuringTheWrite, LeavesNoTemporaryFileAndTheOldReport) {
  const WriteSignalCase& c = GetParam();
  char pattern[] = "/tmp/veq-write-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  const std::filesystem::path begun = dir.string() + ".begun";
  const std::string previous = CrLfLines({"-- an earlier report"});
  { std::ofstream(dir / "VEQ.APP", std::ios::binary) << previous; }
  terminal_test::PtyOptions options;
  options.Directory = dir.string();
  options.Environment = {{"LD_PRELOAD", VEQ_SLOW_FSYNC_PATH}, {"VEQ_FSYNC_BEGUN", begun.string()}};
#ifdef VEQ_SANITIZE
  // The sanitizers' run-time would come after the preloaded library, which it refuses unless
  // told that this order is meant.
  options.Environment.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"});
#endif
  {
    PtyTerminal t(VEQAPP_PATH, options);
    ASSERT_NO_FATAL_FAILURE(OpenAnsiArtistForm(t));
    ASSERT_NO_FATAL_FAILURE(TypeAnswers(t, ApplicationCases()[0], false));
    ASSERT_TRUE(t.WaitFor([&] { return std::filesystem::exists(begun); }, 15000))
        << "the report's write never began\n"
        << t.Screen();
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"VEQ.APP"}) << "the answers under a name";
    t.Signal(c.Sig);
    if (c.Twice) {
      t.Pump(100);
      t.Signal(c.Sig);
    }
    EXPECT_EQ(t.WaitExit(10000), 128 + c.Sig);
  }
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"VEQ.APP"});
  EXPECT_EQ(ReadWholeFile(dir / "VEQ.APP"), previous);
  std::error_code ec;
  std::filesystem::remove(begun, ec);
  std::filesystem::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheWrite,
                         testing::Values(WriteSignalCase{"USR1", SIGUSR1, false},
                                         WriteSignalCase{"TERMTwice", SIGTERM, true},
                                         WriteSignalCase{"KILL", SIGKILL, false}),
                         [](const testing::TestParamInfo<WriteSignalCase>& info) {
                           return std::string(info.param.Name);
                         });

// The pointer swept over every cell of the screen, row by row, then over the first item (its
// highlight follows) and left at the top-left cell, off every item, so that from there the
// highlight stays where the keys put it.
void MouseStorm(PtyTerminal& t, int first_item_column, int first_item_row) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; column += 3) t.MouseMove(column, row);
    t.Pump(5);
  }
  t.MouseMove(first_item_column, first_item_row);
  t.Pump(100);
  t.MouseMove(0, 0);
  t.WaitQuiet(300);
}

// The heap allocations counted from the title page on must stay 0 through all a user does:
// menus and their highlights, fades, the About page, a storm of mouse moves, resizes (to a size
// too small and back), typing and pastes into the fields, the report and the closing pages.
TEST(TerminalApplicationTest, NothingIsAllocatedAfterStartUp) {
#ifdef VEQ_SANITIZE
  GTEST_SKIP() << "the sanitizers' runtime owns the allocator";
#endif
  veq_test::AllocationCount counter(VEQ_ALLOCATION_COUNTER_PATH);
  ASSERT_TRUE(counter.Ok());
  terminal_test::PtyOptions options;
  options.Environment = counter.Environment();
  PtyTerminal t(VEQAPP_PATH, options);
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, TitleScreen, "the title page"));
  const uint64_t start_up = counter.Count();
  ASSERT_GT(start_up, 0u) << "the counter was not preloaded";
  std::string after;
  auto note = [&](const char* what) {
    after += std::string(what) + ": " + std::to_string(counter.Count() - start_up) + "; ";
  };

  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("About VeQ", 35, 12)) << t.Screen();
  t.WaitQuiet(300);
  MouseStorm(t, 40, 12);
  for (const char* key : {kDown, kDown, "\x1b[A", "\x1b[D"}) SendUntilTaken(t, key);
  t.WaitQuiet(500);
  note("main menu");
  t.Resize(100, 40);
  t.WaitQuiet(300);
  t.Resize(60, 20);
  t.WaitQuiet(300);
  t.Resize(80, 25);
  t.WaitQuiet(300);
  note("resizes");
  SendUntilTaken(t, "\x1b[A");  // back on About
  SendUntilTaken(t, kEnter);
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, AboutScreen, "the About page"));
  SendUntilTaken(t, " ");
  ASSERT_TRUE(t.WaitForText("About VeQ", 35, 12)) << t.Screen();
  t.WaitQuiet(500);
  note("About");
  SendUntilTaken(t, kDown);
  t.Send(kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", 12, 1)) << t.Screen();
  t.WaitQuiet(300);
  MouseStorm(t, 15, 1);
  note("position menu");
  SendUntilTaken(t, kEnter);
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(t, ApplicationCases()[0], true));
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, ThanksScreen, "the thank-you page"));
  note("form");
  SendUntilTaken(t, kEnter);
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, BoardScreen, "the board page"));
  note("thank-you page");
  EXPECT_EQ(counter.Count(), start_up)
      << "allocations after start-up, by the end of each step: " << after << "bytes "
      << counter.Bytes();
  // The end unwinds the run with an exception, whose object the runtime allocates: that is
  // the end, not the use, and is not counted.
  SendUntilTaken(t, " ");
  EXPECT_EQ(t.WaitExit(15000), 0);
  const std::string report = ReadWholeFile(std::filesystem::path(t.Directory()) / "VEQ.APP");
  EXPECT_NE(report.find("-- VeQ Application for"), std::string::npos)
      << "the application was not completed";
}

}  // namespace
