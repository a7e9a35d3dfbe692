// The real veqapp's menus with the terminal's mouse, in the cases where a pass that took a mouse
// event once let the program sleep on a stale state: each ends as the menus say, whatever the
// host sleeps through between the reports.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

class VeqappMenuMouse : public testing::Test {
 protected:
  bool RowShows(int row0, const std::string& text, int timeout_ms = 15000) {
    const bool shown = app_.WaitFor(
        [&] { return app_.RowText(row0).find(text) != std::string::npos; }, timeout_ms);
    if (!shown) ADD_FAILURE() << "\"" << text << "\" not on row " << row0 << "\n" << app_.Screen();
    return shown;
  }
  // The main menu, settled, its items on rows 12 to 14 (from 0).
  void ToMainMenu() {
    ASSERT_TRUE(app_.WaitFor(
        [&] { return app_.Screen().find("1\u00b79\u00b79\u00b74") != std::string::npos; }, 20000));
    app_.WaitQuiet(300);
    app_.Send(" ");
    ASSERT_TRUE(RowShows(13, "Apply"));
    app_.WaitQuiet(500);
  }
  // The pointer onto a cell, and the program let settle (and sleep) there.
  void MoveTo(int column0, int row0) {
    app_.MouseMove(column0, row0);
    column_ = column0;
    row_ = row0;
    app_.WaitQuiet(300);
  }
  // The left button's reports at the pointer's cell, as xterm encodes them (SGR), all in one
  // write, as a terminal sends a quick click: the program takes them in one wake-up.
  void Buttons(std::initializer_list<bool> presses) {
    std::string reports;
    for (bool press : presses)
      reports += "\x1b[<0;" + std::to_string(column_ + 1) + ";" + std::to_string(row_ + 1) +
                 (press ? "M" : "m");
    app_.Send(reports);
  }
  void Click() {
    Buttons({true, false});
    app_.WaitQuiet(300);
  }

  int column_ = 0, row_ = 0;
  PtyTerminal app_{VEQAPP_PATH};
};

TEST_F(VeqappMenuMouse, AClickOffTheItemsThenAMoveOntoQuitAndEnterQuits) {
  ToMainMenu();
  MoveTo(5, 5);
  Click();
  MoveTo(40, 14);
  app_.Send("\r");
  EXPECT_EQ(app_.WaitExit(15000), 0) << app_.Screen();
}

TEST_F(VeqappMenuMouse, AClickOffTheButtonsThenAMoveOntoCoderAndEnterOpensCodersForm) {
  ToMainMenu();
  app_.Send("\x1b[B");
  app_.WaitQuiet(300);
  app_.Send("\r");
  ASSERT_TRUE(RowShows(1, "ANSi Artist"));
  app_.WaitQuiet(500);
  MoveTo(40, 20);
  Click();
  MoveTo(15, 7);
  app_.Send("\r");
  // The form's title stands at the left end of row 11 (10 from 0).
  ASSERT_TRUE(RowShows(10, "Coder"));
  EXPECT_LT(app_.RowText(10).find("Coder"), 20u);
}

TEST_F(VeqappMenuMouse, APressQueuedBehindAReleaseEndsAbout) {
  ToMainMenu();
  MoveTo(40, 12);
  Buttons({true});  // opens About, the button held
  ASSERT_TRUE(RowShows(6, "e Q u i n o x"));
  app_.WaitQuiet(500);
  Buttons({false, true});
  EXPECT_TRUE(RowShows(13, "Apply")) << "back at the main menu";
  Buttons({false});
}

}  // namespace
}  // namespace terminal_test
