// The command line answered in a terminal: the program prints its answer as a line tool does
// and leaves the terminal as it found it (no raw mode, no alternate screen, no modes).
#include <gtest/gtest.h>

#include "tests/hosts/terminal/pty_terminal.h"

namespace programs_test {
namespace {

TEST(CommandLineInTerminal, AnswersWithoutTakingTheTerminal) {
  for (const char* option : {"--version", "--help", "--bogus"}) {
    terminal_test::PtyOptions options;
    options.Args = {option};
    terminal_test::PtyTerminal t(VEQAPP_PATH, options);
    int code = t.WaitExit();
    EXPECT_EQ(code, option == std::string("--bogus") ? 2 : 0) << option;
    EXPECT_FALSE(t.AltScreen()) << option;
    EXPECT_TRUE(terminal_test::SameSettings(t.Settings(), t.InitialSettings())) << option;
    // Only text and line ends: not one control sequence reached the terminal.
    EXPECT_EQ(t.Output().find('\x1b'), std::string::npos) << option << ":\n" << t.Output();
    EXPECT_NE(t.Output().find(option == std::string("--help") ? "Usage: veqapp" : "veqapp"),
              std::string::npos)
        << t.Output();
  }
}

}  // namespace
}  // namespace programs_test
