// The idle limit of a delivery folder's runs: a caller who presses nothing is warned on the last
// row and then the run ends (exit status 124) with the terminal given back and no report; keys
// keep a caller on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

namespace fs = std::filesystem;

class IdleLimit : public ::testing::Test {
 protected:
  IdleLimit() {
    char pattern[] = "/tmp/veq-idle-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~IdleLimit() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // veqapp delivering into the folder, with an idle limit of three seconds.
  PtyOptions Options() const {
    PtyOptions o;
    o.Args = {"--deliver", folder_, "--idle-limit", "0.05"};
    return o;
  }
  bool FolderEmpty() const { return fs::is_empty(folder_); }

  std::string folder_;
};

TEST_F(IdleLimit, AnIdleCallerIsWarnedOnTheLastRowThenTheRunEnds) {
  PtyTerminal t(VEQAPP_PATH, Options());
  // A limit shorter than a minute is all warning.
  ASSERT_TRUE(t.WaitFor(
      [&] { return t.RowText(24).find("press a key within a minute") != std::string::npos; },
      10000))
      << t.Screen();
  EXPECT_EQ(t.WaitExit(15000), 124);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(SameSettings(t.Settings(), t.InitialSettings()));
  EXPECT_NE(t.Output().find("the line is closed"), std::string::npos);
  EXPECT_TRUE(FolderEmpty());
}

// A limit below the clock's resolution (a microsecond) is its smallest limit, never none: the run
// ends at once, as with any limit shorter than the start.
TEST_F(IdleLimit, ALimitBelowTheClocksResolutionIsTheSmallest) {
  for (const char* minutes : {"1e-9", "1e-300", "1e-7"}) {
    PtyOptions o = Options();
    o.Args.back() = minutes;
    PtyTerminal t(VEQAPP_PATH, o);
    EXPECT_EQ(t.WaitExit(15000), 124) << minutes;
    EXPECT_TRUE(SameSettings(t.Settings(), t.InitialSettings())) << minutes;
    EXPECT_TRUE(FolderEmpty()) << minutes;
  }
}

TEST_F(IdleLimit, KeysKeepTheCallerOn) {
  PtyTerminal t(VEQAPP_PATH, Options());
  // Twice the limit, a key every half second: the title page goes, then the main menu's
  // highlight goes down and up again.
  for (int i = 0; i < 12; ++i) {
    t.Send(i % 2 ? "\x1b[A" : "\x1b[B");
    t.Pump(500);
  }
  EXPECT_FALSE(t.Exited());
  EXPECT_EQ(t.WaitExit(15000), 124);
}

}  // namespace
}  // namespace terminal_test
