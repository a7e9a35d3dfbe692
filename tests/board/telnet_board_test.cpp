// A caller through Debian's telnet client and inetutils' telnetd running the shipped telnet
// service's command: the window size the client reports is the program's terminal, at the start
// and when it changes, and the application is delivered byte for byte; a window size of 65535 x
// 65535 costs a redraw no more than a terminal a little larger than the screen; a connection
// that never finishes negotiating is closed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hosts/terminal/renderer.h"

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
  TelnetDoor door(board);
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

  const std::vector<std::string> names = board.Reports();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("-Courier-" + CallerHandle(3) + "-"), std::string::npos) << names[0];
  EXPECT_EQ(forms_test::ReadWholeFile(board.Folder() + "/" + names[0]),
            forms_test::CrLfLines(c.Report));
  EXPECT_TRUE(board.NoProcessesLeft(15000));
}

// The bytes of a redraw of the title page for a telnet caller whose terminal is the emulator's
// size and whose client reports the given window size: the client reports it again one row
// shorter (the size taken stays the same, or the screen stands one row higher), and the program
// draws the screen in full. -1 when the terminal does not show the title where it stands.
long TitleRedrawBytes(int port, int columns, int rows, int window_columns, int window_rows) {
  PtyOptions o;
  o.Columns = columns;
  o.Rows = rows;
  o.PtyColumns = window_columns;
  o.PtyRows = window_rows;
  o.ColorTerm = "";
  o.Args = {"-8", "-E", "127.0.0.1", std::to_string(port)};
  PtyTerminal t("/usr/bin/telnet", o);
  const int left = (columns - 80) / 2;
  int top = (std::min(window_rows, rows) - 25) / 2;
  if (!t.WaitForText("VeQ Application Generator 1.21", left, top, 30000)) {
    ADD_FAILURE() << columns << " x " << rows << "\n" << t.Screen();
    return -1;
  }
  auto title = [&](const char* what) {
    const bool shown =
        t.WaitFor([&] { return forms_test::ShowsImageGlyphs(t, TitleScreen, left, top); }, 60000);
    if (!shown) ADD_FAILURE() << columns << " x " << rows << ": no title " << what;
    return shown;
  };
  if (!title("at the start")) return -1;
  t.WaitQuiet(500);
  t.ClearOutput();
  t.ResizePty(window_columns, window_rows - 1);
  t.WaitQuiet(1000, 60000);
  const long bytes = static_cast<long>(t.Output().size());
  top = (std::min(window_rows - 1, rows) - 25) / 2;
  if (!title("after the redraw")) return -1;
  return bytes;
}

TEST(TelnetBoard, AHugeWindowCostsARedrawNoMoreThanASmallOne) {
  Board board;
  if (!board.Problem().empty()) GTEST_SKIP() << "no board here: " << board.Problem();
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian's telnet)";
  TelnetDoor door(board);
  if (!door.Problem().empty()) GTEST_SKIP() << "no telnet door here: " << door.Problem();
  const long small = TitleRedrawBytes(door.Port(), 84, 28, 84, 28);
  const long huge =
      TitleRedrawBytes(door.Port(), terminal::kMostColumns, terminal::kMostRows, 65535, 65535);
  ASSERT_GT(small, 4000);  // the screen's 2000 cells
  ASSERT_GT(huge, 0);
  EXPECT_LE(huge, small + 1024) << "at 84 x 28: " << small;
}

// Bare connections that read telnetd's questions and never answer them: each is closed, and no
// veqapp starts for them or stays. A caller whose client negotiated, there before them, is still
// on once they are gone, and goes on to the main menu.
TEST(TelnetBoard, AConnectionThatNeverNegotiatesIsClosed) {
  Board board;
  if (!board.Problem().empty()) GTEST_SKIP() << "no board here: " << board.Problem();
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian's telnet)";
  TelnetDoor door(board);
  if (!door.Problem().empty()) GTEST_SKIP() << "no telnet door here: " << door.Problem();
  PtyOptions o;
  o.ColorTerm = "";
  o.Args = {"-8", "-E", "127.0.0.1", std::to_string(door.Port())};
  PtyTerminal caller("/usr/bin/telnet", o);
  ASSERT_NO_FATAL_FAILURE(forms_test::WaitForPage(caller, TitleScreen, "the title page", 60000));
  constexpr int kConnections = 4;
  std::vector<pollfd> fds;
  for (int i = 0; i < kConnections; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(door.Port()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    fds.push_back({fd, POLLIN, 0});
  }
  // The shipped time, on a busy machine.
  const uint64_t end = NowMs() + 120000;
  int open = kConnections;
  bool asked = false, veqapp = false;
  while (open > 0 && NowMs() < end) {
    poll(fds.data(), fds.size(), 200);
    for (pollfd& p : fds) {
      if (!p.revents) continue;
      char buffer[256];
      const ssize_t got = read(p.fd, buffer, sizeof buffer);
      asked |= got > 0 && static_cast<unsigned char>(buffer[0]) == 255;  // IAC: a question
      if (got <= 0) {
        close(p.fd);
        p.fd = -1;
        --open;
      }
      p.revents = 0;
    }
    // The caller's own veqapp aside: more than one is one started for a bare connection.
    int running = 0;
    for (const auto& [pid, name] : board.Processes()) running += name == "veqapp";
    veqapp |= running > 1;
    caller.Pump(0);
  }
  EXPECT_TRUE(asked) << "telnetd asked nothing";
  EXPECT_EQ(open, 0) << "connections still open after two minutes";
  EXPECT_FALSE(veqapp);
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  EXPECT_FALSE(caller.Exited()) << caller.Screen();
  forms_test::SendUntilTaken(caller, forms_test::kEnter);
  EXPECT_TRUE(caller.WaitForText("About VeQ", 35, 12, 60000)) << caller.Screen();
  caller.Hangup();
  EXPECT_TRUE(board.NoProcessesLeft(15000));
}

}  // namespace
}  // namespace board_test
