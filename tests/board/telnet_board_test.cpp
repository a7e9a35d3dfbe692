// A caller through Debian's telnet client and inetutils' telnetd running the shipped telnet
// service's command: the window size the client reports is the program's terminal, at the start
// and when it changes, and the application is delivered byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/board/board.h"
#include "tests/forms/application_driver.h"
#include "tests/forms/terminal_typing.h"

namespace board_test {
namespace {

using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;

TEST(TelnetBoard, ACallerInAWindowOfItsOwnSizeDeliversTheApplication) {
  Board board;
  if (!board.Problem().empty()) GTEST_SKIP() << "no board here: " << board.Problem();
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian's telnet)";
  TelnetDoor door;
  if (!door.Problem().empty()) GTEST_SKIP() << "no telnet door here: " << door.Problem();

  PtyOptions o;
  o.Columns = 100;
  o.Rows = 30;
  o.ColorTerm = "";
  // Eight bits both ways, and no escape character that a typed key could be.
  o.Args = {"-8", "-E", "127.0.0.1", std::to_string(door.Port())};
  PtyTerminal t("/usr/bin/telnet", o);
  // In 100 x 30 the screen stands centred: from column 10, row 2.
  ASSERT_TRUE(t.WaitForText("VeQ Application Generator 1.21", 10, 2, 30000)) << t.Screen();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText("VeQ Application Generator 1.21", 0, 0, 30000)) << t.Screen();

  const forms_test::ApplicationCase c = CallerCase(3);
  ASSERT_NO_FATAL_FAILURE(OpenForm(t, c.Position));
  ASSERT_NO_FATAL_FAILURE(forms_test::TypeAnswers(t, c, false));
  ASSERT_NO_FATAL_FAILURE(forms_test::WaitForPage(t, ThanksScreen, "the thank-you page", 60000));
  forms_test::SendUntilTaken(t, forms_test::kEnter);
  ASSERT_NO_FATAL_FAILURE(forms_test::WaitForPage(t, BoardScreen, "the board page", 60000));
  forms_test::SendUntilTaken(t, " ");
  ASSERT_NO_FATAL_FAILURE(AwaitClosingLine(t, kReceivedLine));
  // The client ends when the connection closes (its own exit status).
  EXPECT_GE(t.WaitExit(30000), 0);

  const std::vector<std::string> names = Reports();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("-Courier-" + CallerHandle(3) + "-"), std::string::npos) << names[0];
  EXPECT_EQ(forms_test::ReadWholeFile(std::string(kFolder) + "/" + names[0]),
            forms_test::CrLfLines(c.Report));
  EXPECT_TRUE(NoProcessesLeft(kUser, 15000));
}

}  // namespace
}  // namespace board_test
