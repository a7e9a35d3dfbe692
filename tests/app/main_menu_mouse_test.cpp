// The main menu and the About page with a mouse, headless: the highlight follows the pointer over
// the items, a single button press opens the highlighted item, and a press ends the About page.
#include <gtest/gtest.h>

#include <string>

#include "app/program_flow.h"
#include "platform/headless/headless.h"
#include "platform/mouse_driver.h"
#include "screen/screen_images.h"

namespace {

// The item (1 About, 2 Apply, 3 QUiT) whose row is highlighted in yellow on blue over columns
// 28 to 52, or 0 when none or more than one is. The pointer inverts one cell at most.
int HighlightedItem(const headless::Session& s) {
  int found = 0;
  for (int item = 1; item <= 3; ++item) {
    int yellow_on_blue = 0;
    for (int col = 28; col <= 52; ++col)
      if (s.AttrAt(col, 12 + item) == 0x1E) ++yellow_on_blue;
    if (yellow_on_blue >= 24) {
      if (found) return 0;
      found = item;
    }
  }
  return found;
}

// The About page, whole: the pointer stays hidden on it.
bool ShowsAbout(const headless::Session& s) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      int at = ((row - 1) * 80 + col - 1) * 2;
      if (s.CharAt(col, row) != AboutScreen.Cells[at] ||
          s.AttrAt(col, row) != AboutScreen.Cells[at + 1])
        return false;
    }
  return true;
}

class MainMenuMouseTest : public ::testing::Test {
 protected:
  static headless::Options MouseOptions() {
    headless::Options options;
    options.Mouse = true;
    options.VgaDisplayQueries = false;  // the attribute pointer: it leaves the characters alone
    return options;
  }
  void ToMainMenu() {
    ASSERT_TRUE(s_.WaitForText("Microsoft compatible mouse detected!", 1, 4));
    ASSERT_TRUE(s_.RunUntil([&] { return s_.TextAt(1, 1, 3) != "VeQ"; }, 10000, "the title"));
    ASSERT_TRUE(s_.WaitUntilIdle());
    s_.Key("Enter");
    Settle();
    ASSERT_EQ(HighlightedItem(s_), 1);
  }
  // Lets the program take in what the test did, then runs until it polls for input again.
  void Settle() {
    s_.Advance(50);
    ASSERT_TRUE(s_.WaitUntilIdle());
  }
  void MoveTo(int column0, int row0) {
    s_.MoveMouseToCell(column0, row0);
    Settle();
  }

  headless::Session s_{VeqMain, MouseOptions()};
};

TEST_F(MainMenuMouseTest, TheHighlightFollowsThePointerOnlyOverTheItems) {
  ToMainMenu();
  const struct {
    int column0, row0, item;
  } moves[] = {
      {27, 13, 2},  // the first column of Apply (screen column 28, row 14)
      {51, 14, 3},  // the last column of QUiT
      {52, 12, 3},  // just right of About: nothing
      {26, 12, 3},  // just left of About: nothing
      {40, 11, 3},  // the row above the items: nothing
      {40, 15, 3},  // the row below: nothing
      {40, 12, 1},
  };
  for (const auto& move : moves) {
    MoveTo(move.column0, move.row0);
    EXPECT_EQ(HighlightedItem(s_), move.item) << move.column0 << "," << move.row0;
  }
  // A press outside the items' columns, on an item's row, opens nothing.
  MoveTo(20, 14);
  s_.Click(pc::kLeftButton);
  Settle();
  EXPECT_EQ(HighlightedItem(s_), 1);
  EXPECT_FALSE(s_.Exited());
}

TEST_F(MainMenuMouseTest, APressOfOneButtonOpensTheItemAndTwoAtOnceOpenNothing) {
  ToMainMenu();
  MoveTo(40, 14);
  ASSERT_EQ(HighlightedItem(s_), 3);
  s_.Press(pc::kLeftButton | pc::kRightButton);  // one event with both bits
  s_.Release(pc::kLeftButton | pc::kRightButton);
  s_.Advance(2000);
  EXPECT_FALSE(s_.Exited());
  EXPECT_EQ(HighlightedItem(s_), 3);

  // One press on About selects and opens it.
  MoveTo(30, 12);
  s_.Click(pc::kRightButton);
  ASSERT_TRUE(s_.RunUntil([&] { return ShowsAbout(s_); }, 5000, "the About page"));
  Settle();
  // Moving the pointer does not end the About page; a press of any button anywhere does.
  MoveTo(5, 3);
  s_.Advance(2000);
  EXPECT_TRUE(ShowsAbout(s_));
  s_.Click(pc::kMiddleButton);
  ASSERT_TRUE(s_.RunUntil([&] { return HighlightedItem(s_) == 1; }, 5000, "the main menu"));
  Settle();

  MoveTo(45, 14);
  s_.Click(pc::kLeftButton);
  EXPECT_EQ(s_.WaitForExit(), 0);
}

}  // namespace
